// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/LaunchModes.h"
#include "library/Preferences.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <cstdio>
#include <memory>

namespace {

TEST(LaunchModes, UITestingArgumentMustMatchExactly)
{
    const struct
    {
        QStringList args;
        bool expected;
    } rows[] = {
        {{"keyloom"}, false},
        {{"keyloom", "-uiTesting"}, true},
        {{"keyloom", "-uiTesting", "--verbose"}, true},
        {{"keyloom", "--other", "-uiTesting"}, true},
        {{"keyloom", "-uitesting"}, false},
        {{"keyloom", "-uiTestingX"}, false},
        {{"keyloom", "--uiTesting"}, false},
        {{"keyloom", "-uiTesting=1"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        EXPECT_EQ(LaunchModes::hasUITestingArgument(row.args), row.expected);
    }
}

class LaunchDomainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        std::unique_ptr<Preferences>(Preferences::openStandard())->setString("k", "user");
        std::unique_ptr<Preferences>(Preferences::openSuite("Keyloom.UITests"))
            ->setString("k", "earlier test");
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    QString suiteFile() const { return dir.path() + "/keyloom/Keyloom.UITests.json"; }
    QString standardValue() const
    {
        return std::unique_ptr<Preferences>(Preferences::openStandard())->string("k").value_or("");
    }

    QTemporaryDir dir;

private:
    QByteArray m_saved;
};

TEST_F(LaunchDomainTest, NormalLaunchUsesTheStandardDomainAndErasesNothing)
{
    std::unique_ptr<Preferences> domain(LaunchModes::openDomain(false));
    EXPECT_EQ(domain->string("k"), QStringLiteral("user"));
    EXPECT_TRUE(QFileInfo::exists(suiteFile()));
}

TEST_F(LaunchDomainTest, TestLaunchUsesTheErasedSuite)
{
    std::unique_ptr<Preferences> domain(LaunchModes::openDomain(true));
    EXPECT_EQ(domain->filePath(), suiteFile());
    EXPECT_FALSE(domain->string("k"));
    EXPECT_FALSE(QFileInfo::exists(suiteFile()));
    EXPECT_EQ(standardValue(), "user");
}

TEST_F(LaunchDomainTest, RefusedSuiteFallsBackWithoutErasingTheUser)
{
    for (const char* name : {"", "..", "a/b"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Preferences> domain(LaunchModes::openDomain(true, name));
        EXPECT_EQ(domain->string("k"), QStringLiteral("user"));
        EXPECT_EQ(standardValue(), "user");
    }
}

// Runs in a child process of this binary (see below): prints the launch values as computed
// from the real arguments and environment.
TEST(LaunchModesProbe, Print)
{
    if (!qEnvironmentVariableIsSet("KEYLOOM_LAUNCH_PROBE"))
        GTEST_SKIP() << "only runs as a child of LaunchModes.ChildProcesses";
    const std::unique_ptr<Preferences> domain = LaunchModes::openAppDefaults();
    std::printf("probe ui=%d tests=%d domain=%s k=%s\n", isUITesting(), isRunningTests(),
                qPrintable(QFileInfo(domain->filePath()).fileName()),
                qPrintable(domain->string("k").value_or("-")));
}

TEST_F(LaunchDomainTest, ChildProcesses)
{
    const struct
    {
        QStringList args;
        const char* testVariable; // nullptr: unset
        QString expected;
    } rows[] = {
        {{}, nullptr, "probe ui=0 tests=0 domain=Keyloom.json k=user"},
        {{"-uiTesting"}, nullptr, "probe ui=1 tests=0 domain=Keyloom.UITests.json k=-"},
        {{"-uitesting", "-uiTesting2"}, nullptr, "probe ui=0 tests=0 domain=Keyloom.json k=user"},
        {{}, "", "probe ui=0 tests=1 domain=Keyloom.UITests.json k=-"},
        {{}, "/tmp/x.xctestconfiguration", "probe ui=0 tests=1 domain=Keyloom.UITests.json k=-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        std::unique_ptr<Preferences>(Preferences::openSuite("Keyloom.UITests"))
            ->setString("k", "earlier test");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KEYLOOM_LAUNCH_PROBE", "1");
        env.insert("XDG_CONFIG_HOME", dir.path());
        env.remove("XCTestConfigurationFilePath");
        if (row.testVariable)
            env.insert("XCTestConfigurationFilePath", row.testVariable);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--gtest_filter=LaunchModesProbe.Print"} + row.args);
        ASSERT_TRUE(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(row.expected)) << out.toStdString();
        EXPECT_EQ(standardValue(), "user");
    }
}

} // namespace

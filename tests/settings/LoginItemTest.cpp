// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString execLine(const QString& entry)
{
    for (const QString& line : entry.split(u'\n')) {
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct ExecCase
{
    const char* name;
    QString path;
    QString exec; // as written in the file
};

} // namespace

TEST(AutostartEntry, QuotesAndEscapesTheProgramPath)
{
    const ExecCase cases[] = {
        {"plain", QStringLiteral("/usr/bin/keyloom"), QStringLiteral("/usr/bin/keyloom")},
        {"space", QStringLiteral("/opt/My Apps/keyloom"),
         QStringLiteral("\"/opt/My Apps/keyloom\"")},
        {"percent", QStringLiteral("/opt/100%/keyloom"), QStringLiteral("/opt/100%%/keyloom")},
        {"dollar and quote", QStringLiteral("/opt/$HOME \"x\"/keyloom"),
         QStringLiteral("\"/opt/\\\\$HOME \\\\\"x\\\\\"/keyloom\"")},
        {"backslash", QStringLiteral("/opt/a\\b/keyloom"),
         QStringLiteral("\"/opt/a\\\\\\\\b/keyloom\"")},
        {"backtick and semicolon", QStringLiteral("/opt/`rm -rf ~`;/keyloom"),
         QStringLiteral("\"/opt/\\\\`rm -rf ~\\\\`;/keyloom\"")},
        {"newline", QStringLiteral("/opt/a\nb/keyloom"), QStringLiteral("\"/opt/a\\nb/keyloom\"")},
        {"non-ASCII", QStringLiteral("/home/zo\u00EB/bin/keyloom"),
         QStringLiteral("/home/zo\u00EB/bin/keyloom")},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> entry = autostartEntryText(c.path);
        ASSERT_TRUE(entry);
        EXPECT_EQ(execLine(*entry), c.exec);
        // Reading the Exec value back gives the path as one argument.
        EXPECT_EQ(parseDesktopExec(execLine(*entry)), QStringList{c.path});
    }
}

TEST(AutostartEntry, HasTheKeysTheDesktopStartsItBy)
{
    const QString entry = *autostartEntryText(QStringLiteral("/usr/bin/keyloom"));
    EXPECT_TRUE(entry.startsWith(QLatin1String("[Desktop Entry]\n")));
    for (const char* line : {"Type=Application", "Name=Keyloom", "Icon=keyloom",
                             "X-GNOME-Autostart-enabled=true", "NoDisplay=false"})
        EXPECT_TRUE(entry.split(u'\n').contains(QLatin1String(line))) << line;
}

TEST(AutostartEntry, RefusesPathsThatCannotBeWritten)
{
    EXPECT_FALSE(autostartEntryText(QString()));
    EXPECT_FALSE(autostartEntryText(QStringLiteral("/opt/a\x01"
                                                   "b/keyloom")));
    EXPECT_FALSE(autostartEntryText(QStringLiteral("/opt/a\x1b"
                                                   "b/keyloom")));
}

TEST(AutostartEntry, PassesTheDesktopEntryValidator)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir dir;
    for (const QString& path : {QStringLiteral("/usr/bin/keyloom"),
                                QStringLiteral("/opt/My $Apps/\"100%\"/a\\b`c`/keyloom")}) {
        SCOPED_TRACE(path.toStdString());
        const QString file = dir.filePath(QStringLiteral("keyloom.desktop"));
        writeFile(file, autostartEntryText(path)->toUtf8());
        QProcess process;
        process.start(validator, {file});
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    }
}

TEST(DesktopExec, ParsesArgumentsAndRejectsBrokenQuoting)
{
    EXPECT_EQ(
        parseDesktopExec(QStringLiteral("keyloom --flag \"a b\"")),
        (QStringList{QStringLiteral("keyloom"), QStringLiteral("--flag"), QStringLiteral("a b")}));
    // String escapes are undone before the value is split into arguments.
    EXPECT_EQ(parseDesktopExec(QStringLiteral("a\\sb \"c\\sd\"")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c d")}));
    EXPECT_FALSE(parseDesktopExec(QStringLiteral("\"/opt/unterminated")));
}

class AutostartLoginItemTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString autostart() const { return m_dir.filePath(QStringLiteral("config/autostart")); }
    QString program() const { return m_dir.filePath(QStringLiteral("bin dir/keyloom")); }
    QString entry() const { return autostart() + QLatin1String("/keyloom.desktop"); }
};

TEST_F(AutostartLoginItemTest, RegisterAndUnregisterFollowTheEntry)
{
    AutostartLoginItem item(autostart(), program());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(item.registerItem()); // creates the folder
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), *autostartEntryText(program()));
    file.close();

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_TRUE(item.unregisterItem()) << "nothing left to remove is success";
}

TEST_F(AutostartLoginItemTest, OnlyAnEntryThatStartsThisProgramCountsAsEnabled)
{
    AutostartLoginItem item(autostart(), program());
    ASSERT_TRUE(item.registerItem());
    const QByteArray ours = autostartEntryText(program())->toUtf8();
    const struct
    {
        const char* name;
        QByteArray contents;
        LoginItem::Status status;
    } cases[] = {
        {"ours", ours, LoginItem::Status::enabled},
        {"hidden", ours + "Hidden=true\n", LoginItem::Status::notRegistered},
        {"switched off",
         QByteArray(ours).replace("X-GNOME-Autostart-enabled=true",
                                  "X-GNOME-Autostart-enabled=false"),
         LoginItem::Status::notRegistered},
        {"other program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n",
         LoginItem::Status::notRegistered},
        {"Exec in another group",
         "[Other]\nExec=" + execLine(QString::fromUtf8(ours)).toUtf8() + "\n",
         LoginItem::Status::notRegistered},
        {"garbage", QByteArray("\x00\xff\xfe", 3), LoginItem::Status::notRegistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entry(), c.contents);
        EXPECT_EQ(item.status(), c.status);
    }
}

TEST_F(AutostartLoginItemTest, UnknownProgramPathIsNotFoundAndCannotRegister)
{
    AutostartLoginItem item(autostart(), QString());
    EXPECT_EQ(item.status(), LoginItem::Status::notFound);
    EXPECT_FALSE(item.registerItem());
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(AutostartLoginItemTest, FailuresLeaveTheEntryAsItWas)
{
    // A file where the autostart folder should be: the entry cannot be written.
    QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
    writeFile(autostart(), "not a folder");
    AutostartLoginItem blocked(autostart(), program());
    EXPECT_FALSE(blocked.registerItem());
    EXPECT_EQ(blocked.status(), LoginItem::Status::notRegistered);

    // A folder where the entry should be: it can be neither replaced nor removed.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other + QLatin1String("/keyloom.desktop/inner"));
    AutostartLoginItem occupied(other, program());
    EXPECT_FALSE(occupied.registerItem());
    EXPECT_FALSE(occupied.unregisterItem());
}

TEST(AutostartDirectory, FollowsXdgConfigHomeOnlyWhenAbsolute)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some-config");
    EXPECT_EQ(AutostartLoginItem::userAutostartDirectory(),
              QStringLiteral("/tmp/some-config/autostart"));
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartLoginItem::userAutostartDirectory(),
              QDir::homePath() + QLatin1String("/.config/autostart"));
    qputenv("XDG_CONFIG_HOME", saved);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/LaunchModes.h"

#include "library/Preferences.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

bool LaunchModes::hasUITestingArgument(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(uiTestingArgument), Qt::CaseSensitive);
}

QStringList LaunchModes::processArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QByteArray all = cmdline.readAll();
    for (const QByteArray& arg : all.split('\0'))
        arguments.append(QString::fromLocal8Bit(arg));
    // The kernel ends the last argument with a NUL too.
    if (all.endsWith('\0'))
        arguments.removeLast();
    return arguments;
}

Preferences* LaunchModes::openDomain(bool testMode, const QString& suiteName)
{
    if (!testMode)
        return Preferences::openStandard();
    Preferences* domain = Preferences::openSuite(suiteName);
    if (!domain)
        domain = Preferences::openStandard();
    // Names the suite even after the fallback, so the user's own values survive.
    domain->removePersistentDomain(suiteName);
    return domain;
}

bool isUITesting()
{
    static const bool value = LaunchModes::hasUITestingArgument(LaunchModes::processArguments());
    return value;
}

bool isRunningTests()
{
    static const bool value = qEnvironmentVariableIsSet(LaunchModes::testRunnerVariable);
    return value;
}

std::unique_ptr<Preferences> LaunchModes::openAppDefaults()
{
    return std::unique_ptr<Preferences>(openDomain(isUITesting() || isRunningTests()));
}

QString LaunchModes::instanceName(bool uiTesting, bool runningTests, qint64 pid)
{
    if (!uiTesting && !runningTests)
        return QStringLiteral("keyloom");
    return QStringLiteral("keyloom-%1-%2")
        .arg(uiTesting ? QStringLiteral("uitesting") : QStringLiteral("tests"))
        .arg(pid);
}

QString LaunchModes::instanceName()
{
    return instanceName(isUITesting(), isRunningTests(), qint64(::getpid()));
}

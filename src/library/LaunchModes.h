// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QStringList>

#include <memory>

class Preferences;

namespace LaunchModes {
inline constexpr const char* uiTestingArgument = "-uiTesting";
inline constexpr const char* testRunnerVariable = "XCTestConfigurationFilePath";
inline constexpr const char* uiTestsSuiteName = "Keyloom.UITests";

// The decisions behind the values below, for callers that hold their own inputs.
bool hasUITestingArgument(const QStringList& arguments);
// QCoreApplication::arguments(), or /proc/self/cmdline before the application object exists.
QStringList processArguments();
// The standard domain outside test modes; in a test mode the named suite (the standard domain
// when the name is refused) with that suite erased. The caller owns the result.
Preferences* openDomain(bool testMode,
                        const QString& suiteName = QString::fromLatin1(uiTestsSuiteName));
} // namespace LaunchModes

// Each is computed once, on first use, thread-safely, and never again.
bool isUITesting();
bool isRunningTests();
namespace LaunchModes {
// The name of the running instance's lock and control socket: "keyloom" for the user's own;
// in a test mode one of its own, with the mode and the process id, so that a test launch never
// talks to, hands over to, or takes the lock of the user's Keyloom, nor of another test launch.
QString instanceName(bool uiTesting, bool runningTests, qint64 pid);
// The name for this process.
QString instanceName();

// The domain that every preference and the snippet list live in: the standard domain, or the
// freshly erased "Keyloom.UITests" suite in a test launch mode. Opened once, by the app's root.
std::unique_ptr<Preferences> openAppDefaults();
} // namespace LaunchModes

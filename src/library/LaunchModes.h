#pragma once

class Preferences;

namespace LaunchModes {
inline constexpr const char* uiTestingArgument = "-uiTesting";
inline constexpr const char* testRunnerVariable = "XCTestConfigurationFilePath";
inline constexpr const char* uiTestsSuiteName = "Keyloom.UITests";
} // namespace LaunchModes

// Each is computed once, on first use, thread-safely, and never again.
bool isUITesting();
bool isRunningTests();
// The domain that every preference and the snippet list live in: the standard domain, or the
// freshly erased "Keyloom.UITests" suite in a test launch mode.
Preferences& appDefaults();

#include "AppDelegate.h"

#include "hotkeys/HotKeyCenter.h"
#include "library/LaunchModes.h"
#include "typing/TypingEnvironment.h"

AppDelegate::Launch AppDelegate::live()
{
    return Launch{
        [] { return isUITesting(); },
        [] { return isRunningTests(); },
        [] { HotKeyCenter::shared().registerDefaultHotKeys(); },
        [] { return TypingEnvironment::live().isTrusted(); },
        [] { TypingEnvironment::live().requestAccess(); },
    };
}

void AppDelegate::applicationDidFinishLaunching(const Launch& launch)
{
    if (launch.isUITesting())
        return;
    if (launch.isRunningTests())
        return;
    launch.registerDefaultHotKeys();
    if (launch.isTrusted())
        return;
    launch.requestAccess();
}

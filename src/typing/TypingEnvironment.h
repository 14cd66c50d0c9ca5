#pragma once

#include "Cancellation.h"
#include "Keystroke.h"
#include "TextPasteboard.h"
#include "library/TypingSettings.h"

#include <functional>
#include <memory>

// Everything through which the typing controller reaches the system.
//
// The two waits are callback-based: they start waiting and call `done` exactly once on the main
// thread when the wait is over. A wait whose delivery is cancelled ends at once (`done` still
// runs, from the event loop). `done` is never called from inside the starting call.
struct TypingEnvironment
{
    using Done = std::function<void()>;

    std::shared_ptr<KeystrokePosting> poster;
    std::shared_ptr<TextPasteboard> pasteboard;
    std::function<bool()> isTrusted;
    std::function<void()> requestAccess;
    std::function<TypingSettings()> settings;
    std::function<void(CancellationPtr, Done)> prepare;
    std::function<void(double seconds, CancellationPtr, Done)> sleep;

    // Stands in where synthetic input is impossible (no display): never trusted, posts nothing,
    // default settings, waits on Qt timers.
    static TypingEnvironment null();
};

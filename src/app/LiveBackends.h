#pragma once

// Chooses the platform backends once, before any process-wide instance is first used: the X11
// ones when the application runs on an X display, null ones otherwise.
void installLiveBackends();

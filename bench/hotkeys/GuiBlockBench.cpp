// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// How long the main thread cannot turn its event loop while the ten default hot keys are
// registered with kglobalaccel (at start) and released again (at quit). A zero timer ticks on
// every turn of the loop; a gap between two ticks longer than stallMs is time the thread was
// held up. Prints, per round, the longest gap and the sum of gaps during start and quit, and the
// time until the service had answered every registration.
#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr double stallMs = 2.0;

// Gaps between turns of the event loop while it runs.
class LoopProbe
{
public:
    LoopProbe()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void begin()
    {
        m_longest = m_total = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Counts time spent outside the loop since the last tick (a call made right now).
    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        const double gap = now - m_last;
        if (gap > stallMs) {
            m_longest = std::max(m_longest, gap);
            m_total += gap;
        }
        m_last = now;
    }
    void end()
    {
        tick();
        m_timer.stop();
    }
    double longest() const { return m_longest; }
    double total() const { return m_total; }
    double elapsed() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0, m_longest = 0, m_total = 0;
};

void runLoopUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void runLoopFor(int ms)
{
    runLoopUntil([] { return false; }, ms);
}

// Every registration has its answer from the service.
bool answered(const HotKeyCenter& center)
{
    return center.pending() == 0;
}

// Releases the backend's shortcuts as the app does when it quits; the flag is set once the
// service has taken the release.
std::shared_ptr<bool> release(KGlobalAccelHotKeyBackend& backend)
{
    auto released = std::make_shared<bool>(false);
    backend.release([released] { *released = true; });
    return released;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("round  start-in-calls-ms  start-longest-stall-ms  start-answered-ms  "
                "quit-in-calls-ms  quit-longest-stall-ms  quit-answered-ms  accepted\n");
    for (int round = 1; round <= rounds; ++round) {
        LoopProbe probe;
        probe.begin();
        runLoopFor(50);

        // Start: the backend is made and the chord table registered, as the app does at launch.
        probe.begin();
        auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(QDBusConnection::sessionBus());
        auto center = std::make_unique<HotKeyCenter>(backend);
        center->registerHotKey(HotKeyCenter::keyCodeSpace, HotKeyCenter::defaultModifiers, [] {});
        for (uint32_t key : HotKeyCenter::digitKeyCodes)
            center->registerHotKey(key, HotKeyCenter::defaultModifiers, [] {});
        const double startCalls = probe.elapsed();
        probe.tick();
        runLoopUntil([&] { return answered(*center); }, 10000);
        const double startAnswered = probe.elapsed();
        probe.end();
        const double startLongest = probe.longest();
        const qsizetype accepted = center->refs().size();
        if (!accepted) {
            std::fprintf(stderr, "kglobalaccel accepted no shortcut: %s\n",
                         qPrintable(backend->status()));
            return 1;
        }
        runLoopFor(50);

        // Quit: the registry and the backend go, as at the end of the app.
        probe.begin();
        center.reset();
        const std::shared_ptr<bool> released = release(*backend);
        const double quitCalls = probe.elapsed();
        probe.tick();
        runLoopUntil([&] { return *released; }, 10000);
        backend.reset();
        const double quitAnswered = probe.elapsed();
        probe.end();
        std::printf("%5d  %17.1f  %22.1f  %17.1f  %16.1f  %21.1f  %16.1f  %8lld\n", round,
                    startCalls, startLongest, startAnswered, quitCalls, probe.longest(),
                    quitAnswered, static_cast<long long>(accepted));
        std::fflush(stdout);
    }
    return 0;
}

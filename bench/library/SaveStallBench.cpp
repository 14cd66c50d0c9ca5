// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// How long the event loop stands still while a large library is saved. A 1 ms heartbeat timer
// runs on the main thread; each round changes one snippet, lets the coalesced save run and
// records the longest gap between heartbeats until the file holds the change, less the 1 ms
// period. An idle round (no change) gives the machine's own noise. "change" is the time of the
// change and, for sync(), of starting the write.
// Usage: save_stall_bench [SNIPPETS [ROUNDS]]   (default 100000 snippets, 8 rounds)
#include "library/Preferences.h"
#include "library/SnippetStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "SampleLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

struct Round
{
    double stallMs = 0;  // longest heartbeat gap beyond its period
    double changeMs = 0; // the change itself (the setter's own time)
    double diskMs = 0;   // from the change until the file holds it
};

// Runs the event loop with a heartbeat until `done` holds (checked at every beat) or `limitMs`
// passes; the longest gap between beats beyond 1 ms.
template <typename Done>
double watchLoop(Done&& done, int limitMs)
{
    QEventLoop loop;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    beat.start();
    loop.exec();
    return std::max(0.0, double(longest) / 1e6 - 1.0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void print(const char* what, const std::vector<Round>& rounds)
{
    std::vector<double> stall, change, disk;
    for (const Round& r : rounds) {
        stall.push_back(r.stallMs);
        change.push_back(r.changeMs);
        disk.push_back(r.diskMs);
    }
    std::printf("%-34s stall median %8.2f ms  max %8.2f ms | change %7.2f ms | on disk after "
                "%8.1f ms\n",
                what, median(stall), *std::max_element(stall.begin(), stall.end()), median(change),
                median(disk));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 8;

    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    Preferences prefs(path);
    SnippetStore store(prefs);
    // Texts of 20 to 500 characters keep 100,000 snippets well inside the file size limit.
    store.setSnippets(sample::makeSnippets(count, 42, 20, 500));
    if (!store.flush()) {
        std::fprintf(stderr, "the first save failed: %s\n", qPrintable(prefs.problem()));
        return 1;
    }
    std::printf("%d snippets, %lld characters, file %.1f MB\n", count,
                qlonglong(sample::totalCharacters(store.snippets())),
                double(QFileInfo(path).size()) / 1e6);

    std::vector<Round> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back({watchLoop([] { return false; }, Preferences::writeDelayMs + 200), 0, 0});
    print("idle (noise)", idle);

    // A change, then the coalesced save once changes pause.
    std::vector<Round> coalesced;
    for (int i = 0; i < rounds; ++i) {
        const Snippet edited = store.snippets()[i * 7919 % count];
        const ino_t before = inodeOf(path);
        QElapsedTimer clock;
        clock.start();
        store.update(edited.id, edited.title, edited.text + QStringLiteral(" edited"));
        Round r;
        r.changeMs = double(clock.nsecsElapsed()) / 1e6;
        r.stallMs =
            watchLoop([&] { return !prefs.hasPendingChanges() && inodeOf(path) != before; }, 20000);
        r.diskMs = double(clock.nsecsElapsed()) / 1e6;
        if (inodeOf(path) == before) {
            std::fprintf(stderr, "the change did not reach the file\n");
            return 1;
        }
        coalesced.push_back(r);
    }
    print("coalesced save (300 ms of quiet)", coalesced);

    // A window hidden, a delivery starting, an import: the write starts at once, and the caller
    // hears when it is on disk.
    std::vector<Round> atOnce;
    for (int i = 0; i < rounds; ++i) {
        const Snippet edited = store.snippets()[i * 15485863 % count];
        QElapsedTimer clock;
        clock.start();
        store.update(edited.id, edited.title, edited.text + QStringLiteral(" now"));
        bool done = false;
        store.sync([&done](bool) { done = true; });
        Round r;
        r.changeMs = double(clock.nsecsElapsed()) / 1e6;
        r.stallMs = watchLoop([&] { return done; }, 20000);
        r.diskMs = double(clock.nsecsElapsed()) / 1e6;
        atOnce.push_back(r);
    }
    print("sync() (hide, delivery, import)", atOnce);

    // An edit while the write is under way: the store's list is still shared with the writer's
    // snapshot, so the edit copies it once.
    std::vector<Round> during;
    for (int i = 0; i < rounds; ++i) {
        const Snippet first = store.snippets()[i * 7 % count];
        const Snippet second = store.snippets()[(i * 7 + 1) % count];
        store.update(first.id, first.title, first.text + QStringLiteral(" during"));
        bool done = false;
        store.sync([&done](bool) { done = true; });
        QElapsedTimer clock;
        clock.start();
        store.update(second.id, second.title, second.text + QStringLiteral(" during"));
        Round r;
        r.changeMs = double(clock.nsecsElapsed()) / 1e6;
        r.stallMs = watchLoop([&] { return done && !prefs.hasPendingChanges(); }, 20000);
        r.diskMs = double(clock.nsecsElapsed()) / 1e6;
        during.push_back(r);
    }
    print("an edit while a write is under way", during);

    // The quit path: a change written at once, the caller waiting for the disk.
    std::vector<Round> quit;
    for (int i = 0; i < rounds; ++i) {
        const Snippet edited = store.snippets()[i * 104729 % count];
        QElapsedTimer clock;
        clock.start();
        store.update(edited.id, edited.title, edited.text + QStringLiteral(" again"));
        Round r;
        r.changeMs = double(clock.nsecsElapsed()) / 1e6;
        store.flush();
        r.stallMs = double(clock.nsecsElapsed()) / 1e6; // the caller waits throughout
        r.diskMs = r.stallMs;
        quit.push_back(r);
    }
    print("flush() at quit (waits by design)", quit);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// What a `list` reply of a large snippet list costs the app's main thread and its memory, with
// the real server and listener over a real socket:
//  1. one client that reads the reply at once: the longest the event loop went without turning
//     (a 1 ms timer's worst lateness), and the time until the whole reply was read;
//  2. CLIENTS clients that send the request and never read: the process's resident memory while
//     they hang, and the event loop's worst lateness meanwhile.
// Usage: bench_control_list_reply [SNIPPETS] [CLIENTS] [HOLD_SECONDS] [RUNS] [LONGEST_TEXT]
// (texts of LONGEST_TEXT / 6 to LONGEST_TEXT characters, 420 by default: 100,000 snippets then
// make a list of about 39 MB, as bench_control_tray_load's)
#include "../library/SampleLibrary.h"
#include "control/ControlServer.h"
#include "control/LocalListener.h"
#include "control/SnippetTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The process's resident memory now and at its peak, in MiB.
std::pair<double, double> residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return {rss, peak};
}

int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

const char request[] = "{\"version\":1,\"command\":\"list\"}\n";

// Records how late a 1 ms timer fires: the longest stretch the event loop spent elsewhere.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_worst = 0;
        m_timer.start();
    }
    // Counting the stretch since the last turn, in case the loop has not turned since.
    double worstMs() const
    {
        return double(std::max(m_worst, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Runs the event loop for `ms`.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int clients = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    const int holdSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    const double longest = argc > 5 ? std::max(6.0, std::atof(argv[5])) : 420;
    const QList<Snippet> list = sample::makeSnippets(count, 42, longest / 6, longest);
    const qsizetype replyBytes =
        ControlProtocol::encode(
            ControlProtocol::Reply{ControlProtocol::Reply::Status::ok, {}, list})
            .size();
    std::printf("%d snippets, a list reply of %.1f MB\n", count, double(replyBytes) / 1e6);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.socket"));
    LocalListener listener;
    if (!listener.listen(path)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(listener.errorString()));
        return 1;
    }
    ControlHandlers handlers;
    handlers.snippets = [&list] { return list; };
    handlers.append = [](const QList<Snippet>&, std::function<void(bool)> saved) { saved(true); };
    ControlServer server(handlers);
    server.listen(&listener);
    LoopWatch watch;

    // 1. A client that reads at once.
    std::vector<double> worst, total;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> done = false;
        std::atomic<qsizetype> got = 0;
        QElapsedTimer clock;
        watch.start();
        clock.start();
        std::thread reader([&] {
            const int fd = connectTo(path);
            if (fd >= 0 && ::write(fd, request, sizeof request - 1) > 0) {
                std::vector<char> buffer(1 << 16);
                for (;;) {
                    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                    if (n <= 0)
                        break;
                    got += n;
                    if (buffer[size_t(n) - 1] == '\n')
                        break;
                }
            }
            if (fd >= 0)
                ::close(fd);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        reader.join();
        spin(50);
        worst.push_back(watch.worstMs());
        total.push_back(elapsed);
        if (got != replyBytes)
            std::fprintf(stderr, "reply of %lld bytes, wanted %lld\n", qlonglong(got.load()),
                         qlonglong(replyBytes));
    }
    std::sort(worst.begin(), worst.end());
    std::sort(total.begin(), total.end());
    std::printf("one reading client: event loop blocked at most %.1f ms (median of %d runs; "
                "worst %.1f ms); whole reply read in %.0f ms (median)\n",
                worst[worst.size() / 2], runs, worst.back(), total[total.size() / 2]);

    // For comparison: an import of as large a list as a request may hold (read and checked on
    // the main thread; the save is not part of it here).
    {
        const QJsonArray entries =
            SnippetTransfer::toJson(sample::makeSnippets(30000, 7, longest / 6, longest));
        QByteArray importLine = ControlProtocol::encode([&] {
            ControlProtocol::Request r;
            r.command = ControlProtocol::Request::Command::import;
            r.snippets = entries;
            return r;
        }());
        std::atomic<bool> done = false;
        watch.start();
        std::thread importer([&] {
            const int fd = connectTo(path);
            if (fd >= 0 && ::write(fd, importLine.constData(), size_t(importLine.size())) > 0) {
                char buffer[4096];
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
            }
            if (fd >= 0)
                ::close(fd);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        importer.join();
        spin(50);
        std::printf("an import request of %.1f MB (30,000 snippets): event loop blocked at most "
                    "%.1f ms\n",
                    double(importLine.size()) / 1e6, watch.worstMs());
    }

    // 2. Clients that never read.
    if (clients > 0) {
        spin(200);
        const auto [before, peakBefore] = residentMiB();
        std::vector<int> hanging;
        for (int i = 0; i < clients; ++i) {
            const int fd = connectTo(path);
            if (fd >= 0 && ::write(fd, request, sizeof request - 1) > 0)
                hanging.push_back(fd);
        }
        double highest = before;
        watch.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < holdSeconds * 1000) {
            spin(100);
            highest = std::max(highest, residentMiB().first);
        }
        const auto [after, peak] = residentMiB();
        std::printf("%zu clients that never read, held %d s: resident %.0f MiB before, %.0f MiB "
                    "at most while they hang (%.0f MiB at the end; peak of the process %.0f "
                    "MiB); event loop blocked at most %.1f ms meanwhile\n",
                    hanging.size(), holdSeconds, before, highest, after, peak, watch.worstMs());
        Q_UNUSED(peakBefore);
        for (const int fd : hanging)
            ::close(fd);
        spin(200);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/FileWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Everything that can give the entry another file or the file other contents, modes or times,
// and the folder itself going away.
constexpr uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;
constexpr int maximumLinks = 40;

} // namespace

FileWatch::FileWatch(QString path) : m_path(std::move(path))
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    arm();
}

FileWatch::~FileWatch()
{
    if (m_fd < 0)
        return;
    // Closing an inotify instance waits for the kernel to retire its watches (an RCU grace
    // period, 15 ms measured under load): that wait happens on Qt's shared pool, not here.
    const int fd = m_fd;
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start([fd] { ::close(fd); });
    else
        ::close(fd); // the process is ending
}

bool FileWatch::arm()
{
    if (m_fd < 0)
        return false;
    QString entry = QFileInfo(m_path).absoluteFilePath();
    for (int hop = 0; hop <= maximumLinks; ++hop) {
        const QFileInfo info(entry);
        const int descriptor = ::inotify_add_watch(
            m_fd, QFile::encodeName(info.absolutePath()).constData(), watchedEvents);
        if (descriptor < 0) {
            disarm();
            return false;
        }
        m_watched.append({descriptor, QFile::encodeName(info.fileName())});
        if (!info.isSymLink())
            return true;
        // The file the link leads to may be edited in its own folder.
        entry = QDir(info.absolutePath()).absoluteFilePath(info.symLinkTarget());
    }
    disarm(); // a loop of links: there is no file to watch
    return false;
}

void FileWatch::disarm()
{
    for (const Watched& w : std::as_const(m_watched))
        ::inotify_rm_watch(m_fd, w.descriptor);
    m_watched.clear();
}

bool FileWatch::mayHaveChanged()
{
    if (m_watched.isEmpty()) {
        // Changes before the watch is set are not queued: the caller looks at the file itself.
        arm();
        return true;
    }
    bool changed = false;
    bool rearm = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EAGAIN: the queue is drained
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = rearm = true; // events were lost
                continue;
            }
            for (qsizetype i = 0; i < m_watched.size(); ++i) {
                // Events of watches removed before (their last words) match none.
                const Watched& w = m_watched[i];
                if (w.descriptor != event->wd)
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    changed = rearm = true; // the folder went: watch the path afresh
                    break;
                }
                if (event->len == 0 || std::strcmp(event->name, w.name.constData()) != 0)
                    continue;
                changed = true;
                // A link on the way may now lead elsewhere.
                if (i + 1 < m_watched.size())
                    rearm = true;
            }
        }
    }
    if (rearm) {
        disarm();
        // Drop what was queued for the old watches; the caller looks at the file anyway.
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
        arm();
    }
    return changed;
}

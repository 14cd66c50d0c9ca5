// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Tells whether a file may have changed since the last look, without asking the file system:
// an inotify watch on the file's folder (and on the folder of each link it goes through) queues
// every replace, edit, removal and change of its modes or times as it happens, so a look only
// drains that queue. Where no watch can be set (no folder yet, no inotify), every look answers
// "maybe" and tries to set one again.
class FileWatch
{
public:
    explicit FileWatch(QString path);
    ~FileWatch();

    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // True when the file may have been changed, replaced or removed (by anyone) since the
    // previous call; false only when nothing at all happened to it.
    bool mayHaveChanged();
    // Whether the watch is set, so a false from mayHaveChanged() can be trusted.
    bool isWatching() const { return !m_watched.isEmpty(); }

private:
    // Watches the folders of the path and of the links it goes through; false when one of them
    // cannot be watched.
    bool arm();
    void disarm();

    QString m_path;
    int m_fd = -1;
    struct Watched
    {
        int descriptor;
        QByteArray name; // the entry in that folder that leads to the file
    };
    QList<Watched> m_watched;
};

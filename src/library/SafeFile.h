// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <functional>

// The user's files on disk, through POSIX calls: reads that refuse what is not a plain file of
// reasonable size, atomic replaces, private copies, and the temporaries an interrupted replace
// leaves. Safe to call from any thread; failures leave errno or a reason in words.
namespace SafeFile {

// What identifies one version of a file on disk: an atomic replace gives a new inode, and an
// in-place edit changes the size or the modification time.
struct Stamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp stampOf(const QString& path);

// Takes the bytes of a file piece by piece; false when they could not be written.
using Sink = std::function<bool(QByteArrayView bytes)>;
// Gives the whole contents of a file to a sink; false as soon as the sink fails.
using Contents = std::function<bool(const Sink& sink)>;

// The system's words for an errno value.
QString errorText(int error);

enum class ReadResult { absent, read, refused };

// Reads `path` whole. `absent` for no file (also a link to a missing file, or a file where a
// folder should be); `refused` with the reason for a file that exists but is not a regular
// file, is larger than `limit` or cannot be read. Never blocks on a FIFO.
ReadResult readRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString& reason);

// Creates the missing folders of `dir`, each 0700.
bool makeFolders(const QString& dir);

// Takes group and other access from `file` and its folder when the user owns them, keeping
// stricter modes.
void keepPrivate(const QString& file);

// Replaces `path` atomically with what `write` writes: a private temporary in the same folder,
// flushed to disk, then renamed over the old file. A link at `path` stays, and the file it
// points to is replaced. The file keeps its owner bits (0600 for a new one); missing folders are
// made 0700, and `keepFoldersPrivate` also closes the folder and the old file to others. On
// success `written` (when given) is the stamp of the new file; on failure `error` says why.
bool replaceFile(const QString& path, const Contents& write, bool keepFoldersPrivate,
                 QString& error, Stamp* written = nullptr);

// Writes `bytes` to a new file <base><UTC stamp>[-n]<extension> readable by its owner only, and
// returns its path; empty when no such file could be made (errno tells why).
QString writeCopy(const QString& base, const QString& extension, QByteArrayView bytes);

// Removes the temporaries that replaces of `path` interrupted by a kill left behind: ours
// (.<file>.tmp-*) and those of the first release (<file>.XXXXXX), unless another process holds
// one locked (it is writing it right now).
void removeLeftovers(const QString& path);

} // namespace SafeFile

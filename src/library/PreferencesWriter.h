// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/PreferenceValues.h"
#include "library/SafeFile.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// One write of a preferences file, with everything it needs: it shares nothing that the main
// thread changes in place.
struct PreferencesWrite
{
    quint64 generation = 0; // the changes it takes to the disk, counted by the domain
    QString path;
    bool keepFoldersPrivate = false;
    PreferenceValues values;
    // Data values still to be encoded (then written as base64).
    QList<std::pair<QString, std::function<QByteArray()>>> encoders;
    // The file read last was not a JSON object: copy it aside first if it is still that version.
    std::optional<SafeFile::Stamp> damaged;
    // Values that could not be loaded, by key: each is copied beside the file first.
    QList<std::pair<QString, QByteArray>> keptAside;
    // The largest file that is read back: a write that would be larger is not made. 0: none.
    qint64 sizeLimit = 0;
};

struct PreferencesWriteResult
{
    quint64 generation = 0;
    bool written = false;
    QString error;         // why it was not written
    // The file would have been larger than the write's size limit; nothing was written.
    bool tooLarge = false;
    SafeFile::Stamp stamp; // of the written file
    // Where the damaged file was copied; empty when no copy was made.
    QString damagedCopy;
    // The damaged file could not be copied aside, so the write was not made.
    bool damagedCopyFailed = false;
    // The copies of values that could not be loaded made so far (key, path), and whether one
    // could not be made (the write was not made then).
    QList<std::pair<QString, QString>> keptAside;
    bool keepAsideFailed = false;
};

// Runs preference writes on a thread of its own, one at a time, and keeps the result of the
// last one until the owner takes it. The thread ends after a while without writes.
class PreferencesWriter
{
public:
    // `resultReady` runs on the writer's thread when a result is waiting: it should wake the
    // owner's thread, which then calls takeResult().
    explicit PreferencesWriter(std::function<void()> resultReady);
    // Waits for the write in hand.
    ~PreferencesWriter();

    PreferencesWriter(const PreferencesWriter&) = delete;
    PreferencesWriter& operator=(const PreferencesWriter&) = delete;

    // Starts `write` on the writer's thread; the previous result must have been taken.
    void start(PreferencesWrite write);
    // The result of the write started last, once it is done; each result is given once.
    std::optional<PreferencesWriteResult> takeResult();
    // Waits for the write in hand, if any, and gives its result (nullopt without one).
    std::optional<PreferencesWriteResult> waitForResult();

    // Does `write` on the calling thread.
    static PreferencesWriteResult run(PreferencesWrite write);

private:
    std::function<void()> m_resultReady;
    std::mutex m_mutex;
    std::optional<PreferencesWriteResult> m_result;
    QThreadPool m_thread;
};

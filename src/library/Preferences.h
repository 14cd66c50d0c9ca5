// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// A typed preferences domain kept in one JSON object file, $XDG_CONFIG_HOME/keyloom/<name>.json.
//
// Value kinds: string -> JSON string, number -> JSON number, boolean -> true/false,
// data -> {"$data": "<base64>"}. A key holding another shape reads as "no value of that kind".
//
// Sets change the values at once; the file follows at most ~300 ms later (one write for a burst
// of changes), at sync() and flush(), when the application quits and when the object is
// destroyed. Writes run on a thread of their own: the calling thread takes a snapshot of the
// values (cheap: they are shared, not copied) and never waits for the disk, except in flush().
// A write replaces the whole file atomically (a private temporary file in the same folder,
// flushed, then renamed); the file is 0600 and a folder this domain creates is 0700, whatever
// the umask.
//
// Reads see what another process wrote: the domain watches the file's folder and reads the file
// again when it was replaced or edited, without touching the disk while nothing happened there.
//
// The user's file is never lost: a file that exists but cannot be read (permissions, not a
// regular file, too large) is never written over, and changes stay in memory; a file that is not
// a JSON object is copied aside before the first write replaces it. Nor is a file written that
// would be too large to read back: that write fails, and the changes stay in memory. Every such
// problem and every failed write is reported through storageProblem() and once on stderr.
// Main thread only (the thread that made it).
class Preferences : public QObject
{
    Q_OBJECT
public:
    // A domain over an explicit file path (tests, and the domains below).
    explicit Preferences(QString filePath, QObject* parent = nullptr);
    // Writes pending changes.
    ~Preferences() override;

    static constexpr const char* standardDomainName = "Keyloom";
    // String: the RemoteDesktop portal's token for the user's last grant, so GNOME starts the
    // next session without asking again.
    static constexpr const char* remoteDesktopRestoreTokenKey = "remoteDesktopRestoreToken";
    // Files larger than this are not read (and therefore never written over), nor written.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;
    // How long changes wait for more changes before they are written.
    static constexpr int writeDelayMs = 300;

    // $XDG_CONFIG_HOME/keyloom (~/.config/keyloom when unset or not absolute).
    static QString configDirectory();
    // The standard domain "Keyloom"; the caller owns the object.
    static Preferences* openStandard();
    // A named suite; nullptr when the name is refused (empty, contains "/", "." or "..").
    static Preferences* openSuite(const QString& suiteName);

    QString filePath() const;

    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    // The stored value whatever its kind; Undefined when the key is missing.
    QJsonValue object(const QString& key) const;

    void setData(const QString& key, const QByteArray& value);
    void setString(const QString& key, const QString& value);
    void setNumber(const QString& key, double value);
    void setBoolean(const QString& key, bool value);
    void removeObject(const QString& key);

    // Makes the bytes of a data value. It owns what it reads, so it may run on the writer's
    // thread while the value changes on the main thread.
    using DataEncoder = std::function<QByteArray()>;
    // Called on the main thread whenever the value is needed (a write, a read): an encoder of
    // the value as it stands now. It should share the value rather than copy it.
    using DataSnapshot = std::function<DataEncoder()>;

    // Makes `snapshot` the source of the data value under `key`: a write encodes what it gives
    // (once per write rather than once per change, on the writer's thread), so a large value is
    // not kept twice in memory. `changed` schedules a write. The source must stay valid until
    // dropDataSource() or the domain's end; the domain calls it from flush() in its destructor
    // only if it is still registered. `owner` names who registered it, for dropDataSource.
    void setDataSource(const QString& key, DataSnapshot snapshot, bool changed,
                       const void* owner = nullptr);
    // Forgets the source, if `owner` registered it. The value stays: `lastValue`, when given,
    // becomes the key's source (owned by nobody), so a large value need not be encoded now;
    // otherwise the source's current value is taken at once.
    void dropDataSource(const QString& key, const void* owner = nullptr,
                        DataSnapshot lastValue = {});
    // Schedules a write of a key whose source now gives another value.
    void markChanged(const QString& key);
    // The size the file would have with a data value of `dataBytes` bytes under `key` and every
    // other value as it stands. A write that would make it larger than maximumFileSize is not
    // made (reported as a failed write; the changes are kept).
    qint64 fileSizeWith(const QString& key, qint64 dataBytes) const;

    // Starts writing pending changes now and returns at once. `done`, when given, is called on
    // this object's thread, never from within sync(): with true once every value set before
    // the call is on disk, with false when the write that was to take them there failed (or the
    // file is one that is never written over). Pending calls are answered before the domain
    // goes.
    void sync(std::function<void(bool written)> done = {});
    // Writes pending changes now and waits until they are on disk (for the quit path). True when
    // the file holds every value.
    bool flush();
    // True while a change has not reached the disk (also while it is being written).
    bool hasPendingChanges() const;

    // Erases the named suite's file when the name is valid; the standard domain is never erased
    // through this call unless its own name is given.
    void removePersistentDomain(const QString& suiteName);

    // Re-reads the file if another process replaced it; emits valueChanged for keys that differ.
    void reload();

    // Keeps `contents`, a value of `key` that could not be loaded, beside the file as
    // <file>.<key>-<UTC stamp>.json (0600) before any write replaces the file: the next write
    // makes the copy first, and while the copy cannot be made nothing is written (reported).
    // `made` is called on this object's thread with the copy's path once it is made.
    void keepAside(const QString& key, QByteArray contents,
                   std::function<void(const QString& copy)> made);

    // The latest storage problem in words for the user; empty when there is none.
    QString problem() const;
    // Reports a problem (shown to the user, printed on stderr once). A problem with
    // `clearedByWrite` is withdrawn by the next successful write.
    void reportProblem(const QString& message, bool clearedByWrite = false);

signals:
    // After a value under `key` changed (in this process or, after reload(), on disk).
    void valueChanged(const QString& key);
    // The latest storage problem changed; an empty message means it is resolved.
    void storageProblem(const QString& message);

private:
    // Undefined removes the key.
    void setValue(const QString& key, const QJsonValue& value);

    class Private;
    Private* d;
};

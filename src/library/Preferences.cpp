// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Preferences.h"

#include "library/Base64.h"
#include "library/ConfigHome.h"
#include "library/FileWatch.h"
#include "library/LibraryLog.h"
#include "library/PreferenceValues.h"
#include "library/PreferencesWriter.h"
#include "library/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include <utility>

namespace {

using SafeFile::errorText;
constexpr QLatin1StringView dataMember = PreferenceValues::dataMember;

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The path as the user knows it: ~ for the home folder.
QString shownPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

enum class ReadResult { absent, read, notAnObject, refused };

} // namespace

class Preferences::Private
{
public:
    Preferences* q = nullptr;
    QString path;
    // A folder this program owns (the config directory): kept private to the user.
    bool privateFolder = false;
    // The current values: the file as last read or written, with the changes not yet written.
    PreferenceValues values;
    // Keys changed since the last write; they win over another process's version at the write.
    QSet<QString> changedKeys;
    bool dirty = false;
    // Data values made on demand by their owner.
    QMap<QString, DataSnapshot> sources;
    QMap<QString, const void*> sourceOwners;
    // Sources whose owner has gone (dropDataSource with a last value).
    QSet<QString> detached;
    // The values observers were last told about; reload() reports the keys that differ.
    PreferenceValues announced;
    // What the file was when last read or written, and what tells that it may have changed.
    SafeFile::Stamp stamp;
    std::unique_ptr<FileWatch> watch;
    bool loaded = false;
    // The file exists but cannot be read: it is never written over.
    bool refused = false;
    QString refusedReason;
    // The file on disk is not a JSON object; it is copied aside before a write replaces it.
    bool notAnObject = false;
    // Values that could not be loaded, to be copied aside by the next write, and who is told.
    QMap<QString, std::pair<QByteArray, std::function<void(const QString&)>>> toKeepAside;
    QTimer writeTimer;
    // Counts changes; a write takes those up to its snapshot's count to the disk.
    quint64 generation = 0;
    // A write is under way on the writer's thread, taking these keys' changes.
    bool writing = false;
    QSet<QString> writingKeys;
    // Changes came, or a write was asked for, while one was under way.
    bool writeAgain = false;
    // Those waiting (sync()) for the changes up to a count to reach the disk.
    std::vector<std::pair<quint64, std::function<void(bool)>>> waiters;
    std::vector<std::function<void()>> posted;
    QString problem;
    bool problemClearedByWrite = false;
    QString printedProblem;

    // Last, so that it is gone (its thread done) before the rest of the state.
    PreferencesWriter writer{[this] {
        QMetaObject::invokeMethod(
            q, [this] { collectResult(); }, Qt::QueuedConnection);
    }};

    void forgetSource(const QString& key)
    {
        sources.remove(key);
        sourceOwners.remove(key);
        detached.remove(key);
    }

    QString folder() const { return QFileInfo(path).absolutePath(); }

    ReadResult readFile(PreferenceValues& out, QString& reason) const
    {
        QByteArray bytes;
        switch (SafeFile::readRegularFile(path, maximumFileSize, bytes, reason)) {
        case SafeFile::ReadResult::absent:
            return ReadResult::absent;
        case SafeFile::ReadResult::refused:
            return ReadResult::refused;
        case SafeFile::ReadResult::read:
            break;
        }
        if (std::optional<PreferenceValues> scanned = PreferenceValues::scan(bytes)) {
            out = std::move(*scanned);
            return ReadResult::read;
        }
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        bytes.clear();
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return ReadResult::notAnObject;
        out = PreferenceValues::fromJson(doc.object());
        return ReadResult::read;
    }

    // Re-reads the file when it is not the version read last. Never writes. The file is looked
    // at only when its watch saw something happen to it, and not while this domain's own write
    // is replacing it (the watch keeps what happens meanwhile for the next look).
    void refresh()
    {
        if (loaded && (writing || !watch->mayHaveChanged()))
            return;
        const SafeFile::Stamp now = SafeFile::stampOf(path);
        if (loaded && now == stamp)
            return;
        loaded = true;
        stamp = now;
        PreferenceValues disk;
        QString reason;
        const ReadResult result = readFile(disk, reason);
        refused = result == ReadResult::refused;
        if (refused) {
            // Keep what is in memory; the file stays as it is.
            refusedReason = reason;
            q->reportProblem(QCoreApplication::translate("Preferences",
                                                         "%1 cannot be read (%2). It is left "
                                                         "as it is; changes are kept only until "
                                                         "Keyloom quits.")
                                 .arg(shownPath(path), reason),
                             true);
            return;
        }
        notAnObject = result == ReadResult::notAnObject;
        if (notAnObject)
            qCWarning(lcLibrary) << "preferences file is not a JSON object; reading it as empty";
        for (const QString& key : std::as_const(changedKeys))
            disk.copyFrom(values, key);
        // A source nobody owns any more stands for a plain value: the file's version wins
        // unless it has changes to write.
        for (const QString& key : QSet<QString>(detached)) {
            if (!changedKeys.contains(key))
                forgetSource(key);
        }
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            disk.remove(it.key());
        values = std::move(disk);
    }

    void scheduleWrite(const QString& key)
    {
        changedKeys.insert(key);
        dirty = true;
        ++generation;
        if (!writeTimer.isActive())
            writeTimer.start();
    }

    // Where the values stand on the main thread, for a write elsewhere: the values are shared,
    // and each source gives an encoder over its value as it is now.
    PreferencesWrite snapshot() const
    {
        PreferencesWrite write;
        write.generation = generation;
        write.path = path;
        write.keepFoldersPrivate = privateFolder;
        write.sizeLimit = maximumFileSize;
        write.values = values;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            write.encoders.append({it.key(), it.value()()});
        if (notAnObject)
            write.damaged = stamp;
        for (auto it = toKeepAside.cbegin(); it != toKeepAside.cend(); ++it)
            write.keptAside.append({it.key(), it->first});
        return write;
    }

    // Checks what stands in the way of a write; false (reported) when the file is one that is
    // never written over.
    bool mayWrite()
    {
        refresh();
        if (!refused)
            return true;
        q->reportProblem(QCoreApplication::translate("Preferences",
                                                     "Changes cannot be saved: %1 cannot "
                                                     "be read (%2) and is left as it is. "
                                                     "They are kept until Keyloom quits.")
                             .arg(shownPath(path), refusedReason),
                         true);
        return false;
    }

    // Hands pending changes to the writer's thread. A write already under way finishes first;
    // the next one starts when it has.
    void startWrite()
    {
        writeTimer.stop();
        if (writing) {
            writeAgain = true;
            return;
        }
        writeAgain = false;
        if (!dirty) {
            answerWaiters(generation, true);
            return;
        }
        if (!mayWrite()) {
            answerWaiters(generation, false);
            return;
        }
        writing = true;
        writingKeys = std::exchange(changedKeys, {});
        dirty = false;
        writer.start(snapshot());
    }

    // Takes in the result of the write under way, if it is done.
    void collectResult()
    {
        if (std::optional<PreferencesWriteResult> result = writer.takeResult())
            finishWrite(*result);
    }

    void finishWrite(const PreferencesWriteResult& result)
    {
        writing = false;
        if (!result.damagedCopy.isEmpty()) {
            q->reportProblem(QCoreApplication::translate("Preferences",
                                                         "%1 was damaged and could not be read. "
                                                         "It was copied to %2.")
                                 .arg(shownPath(path), shownPath(result.damagedCopy)));
        }
        for (const auto& [key, copy] : result.keptAside) {
            if (const auto made = toKeepAside.take(key).second)
                made(copy);
        }
        if (!result.written) {
            // The changes stay, and win over another process's version at the next write.
            changedKeys.unite(std::exchange(writingKeys, {}));
            dirty = true;
            if (result.keepAsideFailed) {
                q->reportProblem(QCoreApplication::translate("Preferences",
                                                             "A value of %1 that could not be "
                                                             "read could not be copied aside (%2).")
                                     .arg(shownPath(path), result.error),
                                 true);
            } else if (result.damagedCopyFailed) {
                q->reportProblem(QCoreApplication::translate(
                                     "Preferences", "Changes cannot be saved: %1 is damaged and "
                                                    "could not be copied aside (%2).")
                                     .arg(shownPath(path), result.error),
                                 true);
            } else {
                q->reportProblem(QCoreApplication::translate("Preferences",
                                                             "Changes could not be saved to %1: "
                                                             "%2. They are kept in memory and "
                                                             "saved again at the next change.")
                                     .arg(shownPath(path), result.error),
                                 true);
            }
            answerWaiters(result.generation, false);
        } else {
            writingKeys.clear();
            notAnObject = false;
            stamp = result.stamp;
            loaded = true;
            if (problemClearedByWrite && !problem.isEmpty()) {
                problem.clear();
                printedProblem.clear();
                emit q->storageProblem(QString());
            }
            answerWaiters(result.generation, true);
        }
        // Changes made meanwhile, or someone waiting for them: on to the next write.
        if (writeAgain || !waiters.empty())
            startWrite();
    }

    // Waits for the write under way, then writes what is still pending on this thread.
    bool flush()
    {
        writeTimer.stop();
        waitForWrite();
        writeAgain = false;
        if (!dirty) {
            answerWaiters(generation, true);
            return true;
        }
        if (!mayWrite()) {
            answerWaiters(generation, false);
            return false;
        }
        writing = true;
        writingKeys = std::exchange(changedKeys, {});
        dirty = false;
        const PreferencesWriteResult result = PreferencesWriter::run(snapshot());
        finishWrite(result);
        return result.written;
    }

    // Waits for the writes under way (and those they start) to land.
    void waitForWrite()
    {
        while (writing) {
            if (std::optional<PreferencesWriteResult> result = writer.waitForResult())
                finishWrite(*result);
            else
                writing = false; // cannot happen: every write leaves a result
        }
    }

    // Runs `call` on a later turn of the event loop (or as the domain goes).
    void post(std::function<void()> call)
    {
        posted.push_back(std::move(call));
        if (posted.size() == 1)
            QMetaObject::invokeMethod(
                q, [this] { runPosted(); }, Qt::QueuedConnection);
    }

    void runPosted()
    {
        for (const auto& call : std::exchange(posted, {}))
            call();
    }

    // Calls back, once, those waiting for changes up to `upTo`.
    void answerWaiters(quint64 upTo, bool written)
    {
        std::vector<std::function<void(bool)>> due;
        for (auto it = waiters.begin(); it != waiters.end();) {
            if (it->first <= upTo) {
                due.push_back(std::move(it->second));
                it = waiters.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& done : due)
            done(written);
    }
};

Preferences::Preferences(QString filePath, QObject* parent) : QObject(parent), d(new Private)
{
    d->q = this;
    d->path = std::move(filePath);
    d->writeTimer.setSingleShot(true);
    d->writeTimer.setInterval(writeDelayMs);
    connect(&d->writeTimer, &QTimer::timeout, this, [this] { d->startWrite(); });
    // Quitting (the menu, SIGTERM, SIGINT) writes what is pending.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { d->flush(); });
    SafeFile::removeLeftovers(d->path);
    d->watch = std::make_unique<FileWatch>(d->path);
    d->refresh();
    d->announced = d->values;
}

Preferences::~Preferences()
{
    d->flush();
    d->runPosted();
    delete d;
}

QString Preferences::configDirectory()
{
    return userConfigHome() + QStringLiteral("/keyloom");
}

Preferences* Preferences::openStandard()
{
    return openSuite(QString::fromLatin1(standardDomainName));
}

Preferences* Preferences::openSuite(const QString& suiteName)
{
    if (!isPlainFileName(suiteName))
        return nullptr;
    auto* prefs =
        new Preferences(configDirectory() + QLatin1Char('/') + suiteName + QStringLiteral(".json"));
    prefs->d->privateFolder = true;
    SafeFile::keepPrivate(prefs->d->path);
    return prefs;
}

QString Preferences::filePath() const
{
    return d->path;
}

std::optional<QByteArray> Preferences::data(const QString& key) const
{
    d->refresh();
    const auto source = d->sources.constFind(key);
    if (source != d->sources.cend())
        return source.value()()();
    if (const QByteArray* blob = d->values.blob(key))
        return decodeBase64(*blob);
    // Written by hand: wrapped, escaped, or with other members beside "$data".
    const QJsonValue value = d->values.value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue text = value.toObject().value(dataMember);
    if (!text.isString())
        return std::nullopt;
    const QString base64 = text.toString();
    for (const QChar c : base64) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
    }
    return decodeBase64(base64.toLatin1());
}

std::optional<QString> Preferences::string(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> Preferences::number(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<bool> Preferences::boolean(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

QJsonValue Preferences::object(const QString& key) const
{
    d->refresh();
    const auto source = d->sources.constFind(key);
    if (source != d->sources.cend())
        return QJsonObject{{dataMember, QString::fromLatin1(encodeBase64(source.value()()()))}};
    return d->values.value(key);
}

void Preferences::setValue(const QString& key, const QJsonValue& value)
{
    d->refresh();
    d->forgetSource(key);
    d->values.set(key, value);
    d->scheduleWrite(key);
    if (d->announced.sameAt(d->values, key))
        return;
    d->announced.copyFrom(d->values, key);
    emit valueChanged(key);
}

void Preferences::setData(const QString& key, const QByteArray& value)
{
    d->refresh();
    d->forgetSource(key);
    d->values.setBlob(key, encodeBase64(value));
    d->scheduleWrite(key);
    if (d->announced.sameAt(d->values, key))
        return;
    d->announced.copyFrom(d->values, key);
    emit valueChanged(key);
}

void Preferences::setString(const QString& key, const QString& value)
{
    setValue(key, value);
}

void Preferences::setNumber(const QString& key, double value)
{
    // JSON has no infinity or NaN; the file holds null for them, and so does this domain.
    setValue(key, std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null));
}

void Preferences::setBoolean(const QString& key, bool value)
{
    setValue(key, value);
}

void Preferences::removeObject(const QString& key)
{
    setValue(key, QJsonValue(QJsonValue::Undefined));
}

void Preferences::setDataSource(const QString& key, DataSnapshot snapshot, bool changed,
                                const void* owner)
{
    d->refresh();
    d->sources.insert(key, std::move(snapshot));
    d->sourceOwners.insert(key, owner);
    d->detached.remove(key);
    d->values.remove(key);
    d->announced.remove(key);
    if (changed)
        markChanged(key);
}

void Preferences::dropDataSource(const QString& key, const void* owner, DataSnapshot lastValue)
{
    const auto source = d->sources.constFind(key);
    if (source == d->sources.cend() || d->sourceOwners.value(key) != owner)
        return;
    if (lastValue) {
        d->sources.insert(key, std::move(lastValue));
        d->sourceOwners.insert(key, nullptr);
        d->detached.insert(key);
        return;
    }
    d->values.setBlob(key, encodeBase64(source.value()()()));
    d->announced.copyFrom(d->values, key);
    d->forgetSource(key);
}

qint64 Preferences::fileSizeWith(const QString& key, qint64 dataBytes) const
{
    d->refresh();
    PreferenceValues values = d->values; // shared, not copied
    for (auto it = d->sources.cbegin(); it != d->sources.cend(); ++it) {
        if (it.key() != key)
            values.setBlob(it.key(), encodeBase64(it.value()()()));
    }
    values.setBlob(key, QByteArray());
    return values.textSize() + (dataBytes + 2) / 3 * 4;
}

void Preferences::markChanged(const QString& key)
{
    d->scheduleWrite(key);
    emit valueChanged(key);
}

void Preferences::sync(std::function<void(bool written)> done)
{
    d->startWrite();
    if (!done)
        return;
    if (d->writing) {
        d->waiters.push_back({d->generation, std::move(done)});
        return;
    }
    // Nothing to wait for: every change is on disk, or the file is never written over.
    const bool written = !d->dirty;
    d->post([done = std::move(done), written] { done(written); });
}

bool Preferences::flush()
{
    return d->flush();
}

bool Preferences::hasPendingChanges() const
{
    return d->dirty || d->writing;
}

void Preferences::removePersistentDomain(const QString& suiteName)
{
    if (!isPlainFileName(suiteName))
        return;
    const QString target =
        QFileInfo(d->path).absolutePath() + QLatin1Char('/') + suiteName + QStringLiteral(".json");
    const bool self = QFileInfo(target).absoluteFilePath() == QFileInfo(d->path).absoluteFilePath();
    if (self)
        d->waitForWrite(); // a write under way would bring the file back
    if (QFileInfo::exists(target) && !QFile::remove(target))
        qCWarning(lcLibrary) << "cannot remove a preferences file";
    if (self) {
        // Pending changes belong to the erased domain; they were never written.
        d->writeTimer.stop();
        d->dirty = false;
        d->writeAgain = false;
        d->changedKeys.clear();
        d->answerWaiters(d->generation, false);
        reload();
    }
}

void Preferences::reload()
{
    d->refresh();
    const PreferenceValues before = std::exchange(d->announced, d->values);
    QStringList keys = before.keys() + d->values.keys();
    keys.removeDuplicates();
    for (const QString& key : std::as_const(keys)) {
        if (!before.sameAt(d->values, key))
            emit valueChanged(key);
    }
}

void Preferences::keepAside(const QString& key, QByteArray contents,
                            std::function<void(const QString& copy)> made)
{
    d->toKeepAside.insert(key, {std::move(contents), std::move(made)});
}

QString Preferences::problem() const
{
    return d->problem;
}

void Preferences::reportProblem(const QString& message, bool clearedByWrite)
{
    d->problemClearedByWrite = clearedByWrite;
    if (message == d->problem)
        return;
    d->problem = message;
    if (message != d->printedProblem) {
        d->printedProblem = message;
        std::fprintf(stderr, "keyloom: %s\n", qPrintable(message));
    }
    emit storageProblem(message);
}

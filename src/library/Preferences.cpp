// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Preferences.h"

#include "library/Base64.h"
#include "library/ConfigHome.h"
#include "library/LibraryLog.h"
#include "library/PreferenceValues.h"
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
    QMap<QString, std::function<QByteArray()>> sources;
    QMap<QString, const void*> sourceOwners;
    // Sources whose owner has gone (dropDataSource with a last value).
    QSet<QString> detached;
    // The values observers were last told about; reload() reports the keys that differ.
    PreferenceValues announced;
    SafeFile::Stamp stamp;
    bool loaded = false;
    // The file exists but cannot be read: it is never written over.
    bool refused = false;
    QString refusedReason;
    // The file on disk is not a JSON object; it is copied aside before a write replaces it.
    bool notAnObject = false;
    QTimer writeTimer;
    QString problem;
    bool problemClearedByWrite = false;
    QString printedProblem;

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

    // Re-reads the file when it is not the version read last. Never writes.
    void refresh()
    {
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
        if (!writeTimer.isActive())
            writeTimer.start();
    }

    // The values as they go to the file, with every source asked for its bytes.
    PreferenceValues valuesToWrite() const
    {
        PreferenceValues next = values;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            next.setBlob(it.key(), encodeBase64(it.value()()));
        return next;
    }

    bool flush()
    {
        writeTimer.stop();
        if (!dirty)
            return true;
        refresh();
        if (refused) {
            q->reportProblem(QCoreApplication::translate("Preferences",
                                                         "Changes cannot be saved: %1 cannot "
                                                         "be read (%2) and is left as it is. "
                                                         "They are kept until Keyloom quits.")
                                 .arg(shownPath(path), refusedReason),
                             true);
            return false;
        }
        QString error;
        if (notAnObject && SafeFile::stampOf(path) == stamp) {
            const QString copy = keepCopy(QStringLiteral(".corrupt-"), QString(), nullptr);
            if (copy.isEmpty()) {
                q->reportProblem(QCoreApplication::translate(
                                     "Preferences", "Changes cannot be saved: %1 is damaged and "
                                                    "could not be copied aside (%2).")
                                     .arg(shownPath(path), errorText(errno)),
                                 true);
                return false;
            }
            notAnObject = false;
            q->reportProblem(QCoreApplication::translate("Preferences",
                                                         "%1 was damaged and could not be read. "
                                                         "It was copied to %2.")
                                 .arg(shownPath(path), shownPath(copy)));
        }
        if (!writeFile(valuesToWrite(), error)) {
            q->reportProblem(QCoreApplication::translate("Preferences",
                                                         "Changes could not be saved to %1: "
                                                         "%2. They are kept in memory and "
                                                         "saved again at the next change.")
                                 .arg(shownPath(path), error),
                             true);
            return false;
        }
        dirty = false;
        changedKeys.clear();
        loaded = true;
        if (problemClearedByWrite && !problem.isEmpty()) {
            problem.clear();
            printedProblem.clear();
            emit q->storageProblem(QString());
        }
        return true;
    }

    bool writeFile(const PreferenceValues& next, QString& error)
    {
        return SafeFile::replaceFile(
            path, [&next](const SafeFile::Sink& sink) { return next.writeTo(sink); }, privateFolder,
            error, &stamp);
    }

    // Copies the file (or `contents` when given) to <file><infix>[<key>-]<UTC stamp>[.json].
    QString keepCopy(const QString& infix, const QString& key, const QByteArray* contents) const
    {
        QByteArray bytes;
        if (contents) {
            bytes = *contents;
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            bytes = file.readAll();
        }
        if (!SafeFile::makeFolders(folder()))
            return {};
        return SafeFile::writeCopy(path + infix +
                                       (key.isEmpty() ? QString() : key + QLatin1Char('-')),
                                   contents ? QStringLiteral(".json") : QString(), bytes);
    }
};

Preferences::Preferences(QString filePath, QObject* parent) : QObject(parent), d(new Private)
{
    d->q = this;
    d->path = std::move(filePath);
    d->writeTimer.setSingleShot(true);
    d->writeTimer.setInterval(writeDelayMs);
    connect(&d->writeTimer, &QTimer::timeout, this, [this] { d->flush(); });
    // Quitting (the menu, SIGTERM, SIGINT) writes what is pending.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { d->flush(); });
    SafeFile::removeLeftovers(d->path);
    d->refresh();
    d->announced = d->values;
}

Preferences::~Preferences()
{
    d->flush();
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
        return source.value()();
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
        return QJsonObject{{dataMember, QString::fromLatin1(encodeBase64(source.value()()))}};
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

void Preferences::setDataSource(const QString& key, std::function<QByteArray()> encode,
                                bool changed, const void* owner)
{
    d->refresh();
    d->sources.insert(key, std::move(encode));
    d->sourceOwners.insert(key, owner);
    d->detached.remove(key);
    d->values.remove(key);
    d->announced.remove(key);
    if (changed)
        markChanged(key);
}

void Preferences::dropDataSource(const QString& key, const void* owner,
                                 std::function<QByteArray()> lastValue)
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
    d->values.setBlob(key, encodeBase64(source.value()()));
    d->announced.copyFrom(d->values, key);
    d->forgetSource(key);
}

void Preferences::markChanged(const QString& key)
{
    d->scheduleWrite(key);
    emit valueChanged(key);
}

bool Preferences::flush()
{
    return d->flush();
}

bool Preferences::hasPendingChanges() const
{
    return d->dirty;
}

void Preferences::removePersistentDomain(const QString& suiteName)
{
    if (!isPlainFileName(suiteName))
        return;
    const QString target =
        QFileInfo(d->path).absolutePath() + QLatin1Char('/') + suiteName + QStringLiteral(".json");
    const bool self = QFileInfo(target).absoluteFilePath() == QFileInfo(d->path).absoluteFilePath();
    if (QFileInfo::exists(target) && !QFile::remove(target))
        qCWarning(lcLibrary) << "cannot remove a preferences file";
    if (self) {
        // Pending changes belong to the erased domain.
        d->writeTimer.stop();
        d->dirty = false;
        d->changedKeys.clear();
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

QString Preferences::keepAside(const QString& key, const QByteArray& contents)
{
    const QString copy = d->keepCopy(QStringLiteral("."), key, &contents);
    if (copy.isEmpty())
        reportProblem(tr("A value of %1 that could not be read could not be copied aside (%2).")
                          .arg(shownPath(d->path), errorText(errno)));
    return copy;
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

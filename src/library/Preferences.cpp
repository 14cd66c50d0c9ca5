#include "library/Preferences.h"

#include "library/ConfigHome.h"
#include "library/LibraryLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cmath>

#include <utility>

namespace {

constexpr QLatin1StringView dataMember("$data");

// What identifies one version of the file on disk: an atomic replace gives a new inode, and an
// in-place edit changes the size or the modification time.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// True when the bytes can stand in a JSON string as they are (no quote, backslash or control).
bool needsNoEscape(const QByteArray& bytes)
{
    unsigned char bad = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        bad |= static_cast<unsigned char>((u < 0x20) | (u == '"') | (u == '\\'));
    }
    return bad == 0;
}

// One value as compact JSON, through Qt's writer (which only writes whole documents).
QByteArray compactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The contents of one domain. Data values are kept apart as their base64 text: a snippet list
// is most of the file and is rewritten on every edit, and going through QJsonValue would
// convert and copy it several times per write.
struct Values
{
    QJsonObject json;
    QMap<QString, QByteArray> blobs; // base64 text, without quotes

    static Values fromJson(QJsonObject object)
    {
        Values v;
        for (auto it = object.begin(); it != object.end();) {
            if (std::optional<QByteArray> blob = plainBlob(it.value())) {
                v.blobs.insert(it.key(), std::move(*blob));
                it = object.erase(it);
            } else {
                ++it;
            }
        }
        v.json = std::move(object);
        return v;
    }

    // The text of a {"$data": "..."} value when it can be written back unescaped.
    static std::optional<QByteArray> plainBlob(const QJsonValue& value)
    {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject o = value.toObject();
        if (o.size() != 1 || o.begin().key() != dataMember || !o.begin().value().isString())
            return std::nullopt;
        const QString text = o.begin().value().toString();
        QByteArray bytes = text.toLatin1();
        if (!QtPrivate::isAscii(text) || !needsNoEscape(bytes))
            return std::nullopt;
        return bytes;
    }

    QJsonValue value(const QString& key) const
    {
        const auto blob = blobs.constFind(key);
        if (blob != blobs.cend())
            return QJsonObject{{dataMember, QString::fromLatin1(*blob)}};
        return json.value(key);
    }

    bool sameAt(const Values& other, const QString& key) const
    {
        const auto a = blobs.constFind(key);
        const auto b = other.blobs.constFind(key);
        if ((a != blobs.cend()) != (b != other.blobs.cend()))
            return false;
        if (a != blobs.cend())
            return *a == *b;
        return json.value(key) == other.json.value(key);
    }

    QStringList keys() const
    {
        QStringList all = json.keys() + blobs.keys();
        all.sort();
        return all;
    }

    void set(const QString& key, const QJsonValue& value)
    {
        blobs.remove(key);
        if (std::optional<QByteArray> blob = plainBlob(value)) {
            json.remove(key);
            blobs.insert(key, std::move(*blob));
        } else if (value.isUndefined()) {
            json.remove(key);
        } else {
            json.insert(key, value);
        }
    }

    void setBlob(const QString& key, QByteArray base64)
    {
        json.remove(key);
        blobs.insert(key, std::move(base64));
    }

    // Writes the file's text: one member per line, in key order. Blobs go to the device as
    // they are, without first being copied into one buffer with the rest.
    bool writeTo(QIODevice& out) const
    {
        QByteArray text = "{";
        bool first = true;
        for (const QString& key : keys()) {
            text += first ? "\n    " : ",\n    ";
            first = false;
            text += compactJson(key);
            text += ": ";
            const auto blob = blobs.constFind(key);
            if (blob == blobs.cend()) {
                text += compactJson(json.value(key));
                continue;
            }
            text += "{\"$data\": \"";
            if (out.write(text) < 0 || out.write(*blob) < 0)
                return false;
            text = "\"}";
        }
        text += first ? "}\n" : "\n}\n";
        return out.write(text) >= 0;
    }
};

} // namespace

class Preferences::Private
{
public:
    QString path;
    // The values as last read from or written to disk.
    Values values;
    // The values observers were last told about; reload() reports the keys that differ.
    Values announced;
    FileStamp stamp;
    bool loaded = false;
    // The file on disk exists but is not a JSON object; it is kept aside before a write.
    bool unreadable = false;

    // Re-reads the file when it is not the version read last. Never writes.
    void refresh()
    {
        const FileStamp now = stampOf(path);
        if (loaded && now == stamp)
            return;
        loaded = true;
        stamp = now;
        unreadable = false;
        values = {};
        if (!now.exists)
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcLibrary) << "cannot read preferences file" << path;
            return;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qCDebug(lcLibrary) << "preferences file is not a JSON object; reading it as empty"
                               << path;
            unreadable = true;
            return;
        }
        values = Values::fromJson(doc.object());
    }

    // Keeps an unreadable file beside the one about to replace it, so no hand edit is lost.
    void keepUnreadableFile()
    {
        const QString stampText =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz'Z'"));
        QString backup = path + QStringLiteral(".corrupt-") + stampText;
        for (int n = 1; QFileInfo::exists(backup); ++n)
            backup = path + QStringLiteral(".corrupt-") + stampText + QLatin1Char('-') +
                     QString::number(n);
        if (!QFile::copy(path, backup))
            qCWarning(lcLibrary) << "cannot keep unreadable preferences file" << path;
    }

    // Read-modify-write of the current file: `edit` changes the freshly read values; the whole
    // object is then written atomically, even when the value was already there. Observers hear
    // of `key` when it now differs from what they were last told.
    template <typename Edit>
    bool write(const QString& key, Edit&& edit)
    {
        refresh();
        Values next = values;
        edit(next);
        writeFile(std::move(next));
        if (announced.sameAt(values, key))
            return false;
        const auto blob = values.blobs.constFind(key);
        if (blob != values.blobs.cend())
            announced.setBlob(key, *blob);
        else
            announced.set(key, values.json.value(key));
        return true;
    }

    void writeFile(Values next)
    {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            qCWarning(lcLibrary) << "cannot create preferences folder" << info.absolutePath();
            values = std::move(next);
            return;
        }
        if (unreadable && stampOf(path) == stamp)
            keepUnreadableFile();
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly);
        ok = ok && next.writeTo(file);
        ok = ok && file.commit();
        if (!ok)
            qCWarning(lcLibrary) << "cannot write preferences file" << path;
        values = std::move(next);
        if (ok) {
            unreadable = false;
            stamp = stampOf(path);
            loaded = true;
        }
    }
};

Preferences::Preferences(QString filePath, QObject* parent) : QObject(parent), d(new Private)
{
    d->path = std::move(filePath);
    d->refresh();
    d->announced = d->values;
}

Preferences::~Preferences()
{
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
    return new Preferences(configDirectory() + QLatin1Char('/') + suiteName +
                           QStringLiteral(".json"));
}

QString Preferences::filePath() const
{
    return d->path;
}

std::optional<QByteArray> Preferences::data(const QString& key) const
{
    d->refresh();
    // Every well-formed data value is kept as a blob; anything else under the key is not data.
    const auto blob = d->values.blobs.constFind(key);
    if (blob == d->values.blobs.cend())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(*blob, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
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
    return d->values.value(key);
}

void Preferences::setValue(const QString& key, const QJsonValue& value)
{
    if (d->write(key, [&](Values& values) { values.set(key, value); }))
        emit valueChanged(key);
}

void Preferences::setData(const QString& key, const QByteArray& value)
{
    if (d->write(key, [&](Values& values) { values.setBlob(key, value.toBase64()); }))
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

void Preferences::removePersistentDomain(const QString& suiteName)
{
    if (!isPlainFileName(suiteName))
        return;
    const QString target =
        QFileInfo(d->path).absolutePath() + QLatin1Char('/') + suiteName + QStringLiteral(".json");
    if (QFileInfo::exists(target) && !QFile::remove(target))
        qCWarning(lcLibrary) << "cannot remove preferences file" << target;
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(d->path).absoluteFilePath())
        reload();
}

void Preferences::reload()
{
    d->refresh();
    const Values before = std::exchange(d->announced, d->values);
    QStringList keys = before.keys() + d->values.keys();
    keys.removeDuplicates();
    for (const QString& key : std::as_const(keys)) {
        if (!before.sameAt(d->values, key))
            emit valueChanged(key);
    }
}

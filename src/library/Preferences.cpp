// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Preferences.h"

#include "library/ConfigHome.h"
#include "library/JsonScanner.h"
#include "library/LibraryLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr QLatin1StringView dataMember("$data");
constexpr QLatin1StringView tempInfix(".tmp-");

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

// The path as the user knows it: ~ for the home folder.
QString shownPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Asks for the buffer of a large, fresh array to be backed by huge pages where the system
// offers them on request: a large library is read into tens of megabytes, and faulting those
// in 4 KB at a time costs more than reading them.
void preferHugePages(QByteArray& array)
{
    constexpr quintptr huge = 2 * 1024 * 1024;
    if (array.size() < qsizetype(4 * huge))
        return;
    const auto begin = (quintptr(array.data()) + huge - 1) & ~(huge - 1);
    const auto end = (quintptr(array.data()) + quintptr(array.size())) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// True when the text can stand in a JSON string as it is: ASCII without quote, backslash or
// control characters.
bool isPlainAscii(QStringView text)
{
    char16_t bad = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bad |= char16_t((u < 0x20) | (u >= 0x80) | (u == '"') | (u == '\\'));
    }
    return bad == 0;
}

// Base64 as people write it: standard or URL-safe alphabet, padded or not, wrapped or not.
// nullopt for anything else.
std::optional<QByteArray> decodeBase64(QByteArrayView text)
{
    static const auto table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < 62; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        t['+'] = t['-'] = 62;
        t['/'] = t['_'] = 63;
        t['\n'] = t['\r'] = t[' '] = t['\t'] = -2; // line wrapping
        return t;
    }();
    // The same, each value already in its place within a group of four.
    constexpr quint32 outsideAlphabet = 0x80000000u;
    static const auto shifted = [] {
        std::array<std::array<quint32, 256>, 4> t;
        for (int place = 0; place < 4; ++place) {
            for (int c = 0; c < 256; ++c)
                t[place][c] =
                    table[c] < 0 ? outsideAlphabet : quint32(table[c]) << (18 - 6 * place);
        }
        return t;
    }();
    QByteArray out;
    out.resize(text.size() / 4 * 3 + 3);
    preferHugePages(out);
    char* o = out.data();
    quint32 bits = 0;
    int count = 0;
    qsizetype i = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        // Whole groups of four, while nothing but the alphabet comes.
        if (count == 0) {
            for (; n - i >= 4; i += 4) {
                const quint32 group = shifted[0][in[i]] | shifted[1][in[i + 1]] |
                                      shifted[2][in[i + 2]] | shifted[3][in[i + 3]];
                if (group & outsideAlphabet)
                    break;
                o[0] = char(group >> 16);
                o[1] = char(group >> 8);
                o[2] = char(group);
                o += 3;
            }
            if (i == n)
                break;
        }
        const signed char v = table[in[i]];
        if (v >= 0) {
            bits = bits << 6 | quint32(v);
            if (++count == 4) {
                *o++ = char(bits >> 16);
                *o++ = char(bits >> 8);
                *o++ = char(bits);
                count = 0;
                bits = 0;
            }
        } else if (v == -1) {
            break;
        }
    }
    // Padding (optional) and nothing else may follow.
    int padding = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '=' && padding < 2)
            ++padding;
        else if (table[static_cast<unsigned char>(text[i])] != -2)
            return std::nullopt;
    }
    if (count == 1 || (padding && count + padding != 4))
        return std::nullopt;
    if (count == 2) {
        *o++ = char(bits >> 4);
    } else if (count == 3) {
        *o++ = char(bits >> 10);
        *o++ = char(bits >> 2);
    }
    out.truncate(o - out.data());
    return out;
}

// The name the first release's writer (Qt's QSaveFile) gave its temporary beside `file` while
// linking it into place: "<file>." and six random ASCII letters. Six letters that read as a word
// ("backup", "BACKUP", "Backup") are taken for a copy the user made and left alone; that spares
// a random name now and then, which is the safe way to miss.
bool isFirstReleaseTemporary(const char* name, QByteArrayView file)
{
    if (std::strlen(name) != size_t(file.size()) + 7 ||
        std::strncmp(name, file.data(), size_t(file.size())) != 0 || name[file.size()] != '.')
        return false;
    const char* random = name + file.size() + 1;
    int upper = 0;
    int lower = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = random[i];
        if (c >= 'A' && c <= 'Z')
            ++upper;
        else if (c >= 'a' && c <= 'z')
            ++lower;
        else
            return false;
    }
    const bool capitalized = upper == 1 && random[0] >= 'A' && random[0] <= 'Z';
    return upper > 0 && lower > 0 && !capitalized;
}

// Standard padded base64, as QByteArray::toBase64() writes it, in one pass over groups of three.
QByteArray encodeBase64(QByteArrayView bytes)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = out.data();
    qsizetype i = 0;
    for (; bytes.size() - i >= 3; i += 3) {
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        o[0] = alphabet[group >> 18];
        o[1] = alphabet[(group >> 12) & 63];
        o[2] = alphabet[(group >> 6) & 63];
        o[3] = alphabet[group & 63];
        o += 4;
    }
    if (const qsizetype left = bytes.size() - i) {
        const quint32 group = quint32(in[i]) << 16 | (left == 2 ? quint32(in[i + 1]) << 8 : 0);
        o[0] = alphabet[group >> 18];
        o[1] = alphabet[(group >> 12) & 63];
        o[2] = left == 2 ? alphabet[(group >> 6) & 63] : '=';
        o[3] = '=';
    }
    return out;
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

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Writes `bytes` to a new file `path` readable by its owner only; false when the name is taken
// or the write failed (errno tells why).
bool writeNewPrivateFile(const QString& path, QByteArrayView bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        errno = saved;
    }
    return ok;
}

// The contents of one domain. Data values that can be written back byte for byte are kept
// apart as their base64 text: a snippet list is most of the file, and going through QJsonValue
// would convert and copy it several times per write.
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

    // Reads a file's object without building a tree for data values, which are most of it; the
    // other values go through QJsonDocument. nullopt when the text needs QJsonDocument's verdict.
    // On success the largest data value takes over `text`'s buffer rather than a copy of it.
    static std::optional<Values> scan(QByteArray& text)
    {
        Values v;
        std::optional<QString> largestKey;
        QByteArrayView largest;
        JsonScanner in(text);
        if (!in.take('{'))
            return std::nullopt;
        if (!in.take('}')) {
            do {
                QString key;
                if (!in.readString(key) || !in.take(':'))
                    return std::nullopt;
                QByteArrayView base64;
                const char* value = in.mark();
                QString member;
                if (in.take('{') && in.readString(member) && member == dataMember && in.take(':') &&
                    in.readPlainAsciiString(base64) && in.take('}')) {
                    if (key == largestKey) { // a repeated key: the last one counts
                        largestKey.reset();
                        largest = {};
                    }
                    if (base64.size() >= largest.size()) {
                        if (largestKey)
                            v.blobs.insert(*largestKey, largest.toByteArray());
                        largestKey = key;
                        largest = base64;
                        v.blobs.remove(key);
                    } else {
                        v.blobs.insert(key, base64.toByteArray());
                    }
                    v.json.remove(key);
                    continue;
                }
                in.reset(value);
                QByteArrayView raw;
                if (!in.skipValue(raw))
                    return std::nullopt;
                QJsonParseError error;
                const QJsonDocument one =
                    QJsonDocument::fromJson("[" + raw.toByteArray() + "]", &error);
                if (error.error != QJsonParseError::NoError)
                    return std::nullopt;
                v.blobs.remove(key);
                if (key == largestKey) {
                    largestKey.reset();
                    largest = {};
                }
                v.json.insert(key, one.array().first());
            } while (in.take(','));
            if (!in.take('}'))
                return std::nullopt;
        }
        in.skipSpace();
        if (!in.atEnd())
            return std::nullopt;
        if (largestKey) {
            const qsizetype offset = largest.data() - text.constData();
            const qsizetype size = largest.size();
            text.remove(0, offset); // moves the value to the front, in place
            text.truncate(size);
            v.blobs.insert(*largestKey, std::move(text));
        }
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
        if (!isPlainAscii(text))
            return std::nullopt;
        return text.toLatin1();
    }

    QJsonValue value(const QString& key) const
    {
        const auto blob = blobs.constFind(key);
        if (blob != blobs.cend())
            return QJsonObject{{dataMember, QString::fromLatin1(*blob)}};
        return json.value(key);
    }

    bool contains(const QString& key) const { return blobs.contains(key) || json.contains(key); }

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

    void remove(const QString& key)
    {
        json.remove(key);
        blobs.remove(key);
    }

    // Takes the value of `key` from `other` (or its absence).
    void copyFrom(const Values& other, const QString& key)
    {
        remove(key);
        const auto blob = other.blobs.constFind(key);
        if (blob != other.blobs.cend())
            blobs.insert(key, *blob);
        else if (other.json.contains(key))
            json.insert(key, other.json.value(key));
    }

    // Writes the file's text: one member per line, in key order. Blobs go to `write` as they
    // are, without first being copied into one buffer with the rest.
    template <typename Write>
    bool writeTo(Write&& write) const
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
            if (!write(text) || !write(*blob))
                return false;
            text = "\"}";
        }
        text += first ? "}\n" : "\n}\n";
        return write(text);
    }
};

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
    Values values;
    // Keys changed since the last write; they win over another process's version at the write.
    QSet<QString> changedKeys;
    bool dirty = false;
    // Data values made on demand by their owner.
    QMap<QString, std::function<QByteArray()>> sources;
    QMap<QString, const void*> sourceOwners;
    // Sources whose owner has gone (dropDataSource with a last value).
    QSet<QString> detached;
    // The values observers were last told about; reload() reports the keys that differ.
    Values announced;
    FileStamp stamp;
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

    QString fileName() const { return QFileInfo(path).fileName(); }
    QString folder() const { return QFileInfo(path).absolutePath(); }

    ReadResult readFile(Values& out, QString& reason) const
    {
        const QByteArray name = QFile::encodeName(path);
        // Non-blocking, so that a FIFO in the file's place cannot stop the start.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            // Also a link to a missing file, or a file where the folder should be: nothing to
            // read, and writing will say what is wrong.
            if (errno == ENOENT || errno == ENOTDIR)
                return ReadResult::absent;
            reason = errorText(errno);
            return ReadResult::refused;
        }
        struct stat st;
        QByteArray bytes;
        ReadResult result = ReadResult::read;
        if (::fstat(fd, &st) != 0) {
            reason = errorText(errno);
            result = ReadResult::refused;
        } else if (!S_ISREG(st.st_mode)) {
            reason = QCoreApplication::translate("Preferences", "it is not a regular file");
            result = ReadResult::refused;
        } else if (st.st_size > maximumFileSize) {
            reason = QCoreApplication::translate("Preferences", "it is larger than %1 MB")
                         .arg(maximumFileSize / (1024 * 1024));
            result = ReadResult::refused;
        } else {
            bytes.resize(qsizetype(st.st_size));
            preferHugePages(bytes);
            qsizetype got = 0;
            while (true) {
                if (got == bytes.size()) {
                    // The file grew since fstat: read on, up to the limit.
                    if (bytes.size() > maximumFileSize) {
                        reason =
                            QCoreApplication::translate("Preferences", "it is larger than %1 MB")
                                .arg(maximumFileSize / (1024 * 1024));
                        result = ReadResult::refused;
                        break;
                    }
                    bytes.resize(bytes.size() + 4096);
                }
                const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    reason = errorText(errno);
                    result = ReadResult::refused;
                    break;
                }
                if (n == 0)
                    break;
                got += n;
            }
            bytes.truncate(got);
        }
        ::close(fd);
        if (result != ReadResult::read)
            return result;
        if (std::optional<Values> scanned = Values::scan(bytes)) {
            out = std::move(*scanned);
            return ReadResult::read;
        }
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        bytes.clear();
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return ReadResult::notAnObject;
        out = Values::fromJson(doc.object());
        return ReadResult::read;
    }

    // Re-reads the file when it is not the version read last. Never writes.
    void refresh()
    {
        const FileStamp now = stampOf(path);
        if (loaded && now == stamp)
            return;
        loaded = true;
        stamp = now;
        Values disk;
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
    Values valuesToWrite() const
    {
        Values next = values;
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
        if (notAnObject && stampOf(path) == stamp) {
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
        stamp = stampOf(path);
        loaded = true;
        if (problemClearedByWrite && !problem.isEmpty()) {
            problem.clear();
            printedProblem.clear();
            emit q->storageProblem(QString());
        }
        return true;
    }

    // Creates the missing folders of `dir`, each 0700.
    static bool makeFolders(const QString& dir)
    {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent != dir && !makeFolders(parent))
            return false;
        return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
    }

    // Takes group and other access from the folder and the file, keeping stricter modes.
    void keepPrivate() const
    {
        struct stat st;
        const QByteArray dir = QFile::encodeName(folder());
        if (::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077))
            ::chmod(dir.constData(), st.st_mode & 0700);
        const QByteArray file = QFile::encodeName(path);
        if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077))
            ::chmod(file.constData(), st.st_mode & 0700);
    }

    bool writeFile(const Values& next, QString& error) const
    {
        QString target = path;
        const QByteArray link = QFile::encodeName(path);
        struct stat st;
        if (::lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // Write where the link points, so that the link (kept by the user) stays.
            for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
                target = QFileInfo(target).symLinkTarget();
            if (QFileInfo(target).isSymLink() || !QFileInfo(target).dir().exists()) {
                error =
                    QCoreApplication::translate("Preferences", "it is a link to a missing file");
                return false;
            }
        }
        const QFileInfo targetInfo(target);
        const QString dir = targetInfo.absolutePath();
        if (!makeFolders(dir)) {
            error = errorText(errno);
            return false;
        }
        if (privateFolder)
            keepPrivate();
        mode_t mode = 0600;
        const QByteArray targetName = QFile::encodeName(target);
        if (::stat(targetName.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                error = QCoreApplication::translate("Preferences", "it is not a regular file");
                return false;
            }
            if (::access(targetName.constData(), W_OK) != 0) {
                error = errorText(errno);
                return false;
            }
            mode = st.st_mode & 0600;
        }
        QByteArray temp = QFile::encodeName(dir + QLatin1Char('/') + QLatin1Char('.') +
                                            targetInfo.fileName() + tempInfix) +
                          "XXXXXX";
        // mkostemp makes the file 0600 whatever the umask.
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errorText(errno);
            return false;
        }
        // Held until the rename: a starting instance leaves a locked temporary alone.
        ::flock(fd, LOCK_EX);
        bool ok = next.writeTo([fd](QByteArrayView bytes) { return writeAll(fd, bytes); }) &&
                  ::fdatasync(fd) == 0 && ::fchmod(fd, mode) == 0 &&
                  ::rename(temp.constData(), targetName.constData()) == 0;
        if (!ok) {
            error = errorText(errno);
            ::unlink(temp.constData());
        }
        ::close(fd);
        return ok;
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
        if (!makeFolders(folder()))
            return {};
        const QString stampText =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz'Z'"));
        const QString suffix = contents ? QStringLiteral(".json") : QString();
        const QString base =
            path + infix + (key.isEmpty() ? QString() : key + QLatin1Char('-')) + stampText;
        for (int n = 0; n < 100; ++n) {
            const QString candidate =
                base + (n ? QLatin1Char('-') + QString::number(n) : QString()) + suffix;
            if (writeNewPrivateFile(candidate, bytes))
                return candidate;
            if (errno != EEXIST)
                return {};
        }
        return {};
    }

    // Removes temporaries that a write interrupted (the process was killed) left behind: ours
    // (.<file>.tmp-*) and those of the first release (<file>.XXXXXX).
    void removeLeftovers() const
    {
        const QByteArray dir = QFile::encodeName(folder());
        DIR* d = ::opendir(dir.constData());
        if (!d)
            return;
        const QByteArray prefix = QFile::encodeName(QLatin1Char('.') + fileName() + tempInfix);
        const QByteArray file = QFile::encodeName(fileName());
        while (const dirent* entry = ::readdir(d)) {
            if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0 &&
                !isFirstReleaseTemporary(entry->d_name, file))
                continue;
            const int fd =
                ::openat(::dirfd(d), entry->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
            if (fd < 0)
                continue;
            struct stat st;
            // A locked one is being written by another instance right now.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlinkat(::dirfd(d), entry->d_name, 0);
            ::close(fd);
        }
        ::closedir(d);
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
    d->removeLeftovers();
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
    prefs->d->keepPrivate();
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
    const auto blob = d->values.blobs.constFind(key);
    if (blob != d->values.blobs.cend())
        return decodeBase64(*blob);
    // Written by hand: wrapped, escaped, or with other members beside "$data".
    const QJsonValue value = d->values.json.value(key);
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
    const Values before = std::exchange(d->announced, d->values);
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

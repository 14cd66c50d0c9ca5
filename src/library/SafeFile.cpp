// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/SafeFile.h"

#include "library/HugePages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

constexpr QLatin1StringView tempInfix(".tmp-");

Stamp stampOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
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

QString tooLarge(qint64 limit)
{
    return QCoreApplication::translate("Preferences", "it is larger than %1 MB")
        .arg(limit / (1024 * 1024));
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

} // namespace

Stamp stampOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ReadResult readRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString& reason)
{
    bytes.clear();
    // Non-blocking, so that a FIFO in the file's place cannot stop the caller.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Also a link to a missing file, or a file where the folder should be: nothing to
        // read, and writing will say what is wrong.
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::absent;
        reason = errorText(errno);
        return ReadResult::refused;
    }
    struct stat st;
    ReadResult result = ReadResult::read;
    if (::fstat(fd, &st) != 0) {
        reason = errorText(errno);
        result = ReadResult::refused;
    } else if (!S_ISREG(st.st_mode)) {
        reason = QCoreApplication::translate("Preferences", "it is not a regular file");
        result = ReadResult::refused;
    } else if (st.st_size > limit) {
        reason = tooLarge(limit);
        result = ReadResult::refused;
    } else {
        bytes.resize(qsizetype(st.st_size));
        preferHugePages(bytes);
        qsizetype got = 0;
        while (true) {
            if (got == bytes.size()) {
                // The file grew since fstat: read on, up to the limit.
                if (bytes.size() > limit) {
                    reason = tooLarge(limit);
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
        bytes.clear();
    return result;
}

bool makeFolders(const QString& dir)
{
    struct stat st;
    if (::stat(QFile::encodeName(dir).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !makeFolders(parent))
        return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

void keepPrivate(const QString& path)
{
    struct stat st;
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077))
        ::chmod(dir.constData(), st.st_mode & 0700);
    const QByteArray file = QFile::encodeName(path);
    if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077))
        ::chmod(file.constData(), st.st_mode & 0700);
}

bool replaceFile(const QString& path, const Contents& write, bool keepFoldersPrivate,
                 QString& error, Stamp* written)
{
    QString target = path;
    const QByteArray link = QFile::encodeName(path);
    struct stat st;
    if (::lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write where the link points, so that the link (kept by the user) stays.
        for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
            target = QFileInfo(target).symLinkTarget();
        if (QFileInfo(target).isSymLink() || !QFileInfo(target).dir().exists()) {
            error = QCoreApplication::translate("Preferences", "it is a link to a missing file");
            return false;
        }
    }
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    if (!makeFolders(dir)) {
        error = errorText(errno);
        return false;
    }
    if (keepFoldersPrivate)
        keepPrivate(path);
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
    bool ok = write([fd](QByteArrayView bytes) { return writeAll(fd, bytes); }) &&
              ::fdatasync(fd) == 0 && ::fchmod(fd, mode) == 0 && ::fstat(fd, &st) == 0 &&
              ::rename(temp.constData(), targetName.constData()) == 0;
    if (!ok) {
        error = errorText(errno);
        ::unlink(temp.constData());
    } else if (written) {
        // A rename keeps the inode, size and modification time: this is what stat() of the
        // path gives until someone else changes the file.
        *written = stampOf(st);
    }
    ::close(fd);
    return ok;
}

QString writeCopy(const QString& base, const QString& extension, QByteArrayView bytes)
{
    const QString stampText =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz'Z'"));
    for (int n = 0; n < 100; ++n) {
        const QString candidate =
            base + stampText + (n ? QLatin1Char('-') + QString::number(n) : QString()) + extension;
        if (writeNewPrivateFile(candidate, bytes))
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void removeLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    const QByteArray prefix = QFile::encodeName(QLatin1Char('.') + info.fileName() + tempInfix);
    const QByteArray file = QFile::encodeName(info.fileName());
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

} // namespace SafeFile

// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The preferences file on disk: private modes, interrupted writes, files that cannot be read or
// written, and coalesced writes.
#include "library/Preferences.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QByteArray name(const QString& path)
{
    return QFile::encodeName(path);
}

// Runs `body` as a user without privileges: root reads and writes whatever the modes say, so
// permission cases drop to "nobody" when the tests run as root. Only the effective ids change,
// for the whole process and back afterwards: a forked child of a process that has run threads
// (the writer's) may hang on a lock one of them held, as it did now and then. The body's result
// is returned (0 = passed, otherwise the number of the failed check).
int asUnprivilegedUser(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return body();
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) {
        [[maybe_unused]] const int back = ::setegid(0);
        return 100;
    }
    const int result = body();
    if (::seteuid(0) != 0 || ::setegid(0) != 0)
        std::abort(); // the other tests cannot run without root's ids
    return result;
}

// A folder that the unprivileged user can enter and write, as its own config folder would be.
struct SharedFolder
{
    QTemporaryDir dir;
    SharedFolder() { ::chmod(name(dir.path()).constData(), 0777); }
    QString filePath(const QString& file) const { return dir.filePath(file); }
};

// Runs the event loop until the coalesced write has reached the disk.
bool waitForWrite(const Preferences& prefs)
{
    return QTest::qWaitFor([&] { return !prefs.hasPendingChanges(); }, 5000);
}

TEST(PreferencesFiles, FolderAndFileArePrivateWhateverTheUmask)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", name(dir.filePath("config")));
    const mode_t oldMask = ::umask(022);
    {
        std::unique_ptr<Preferences> prefs(Preferences::openStandard());
        prefs->setString("k", "v");
        ASSERT_TRUE(prefs->flush());
        EXPECT_EQ(modeOf(prefs->filePath()) & 07777, 0600u);
        EXPECT_EQ(modeOf(Preferences::configDirectory()) & 07777, 0700u);
        EXPECT_EQ(modeOf(dir.filePath("config")) & 07777, 0700u);
    }
    // A folder and file an older version left open to everyone are closed at the next start.
    ::chmod(name(Preferences::configDirectory()).constData(), 0755);
    const QString file = Preferences::configDirectory() + "/Keyloom.json";
    ::chmod(name(file).constData(), 0644);
    {
        std::unique_ptr<Preferences> prefs(Preferences::openStandard());
        EXPECT_EQ(modeOf(file) & 07777, 0600u);
        EXPECT_EQ(modeOf(Preferences::configDirectory()) & 07777, 0700u);
        EXPECT_EQ(prefs->string("k"), QStringLiteral("v"));
    }
    ::umask(oldMask);
    qputenv("XDG_CONFIG_HOME", saved);
}

// A killed write leaves a temporary file; the next start removes it, unless another instance
// is writing it right now (it holds a lock on it).
TEST(PreferencesFiles, LeftoverTemporariesAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    writeFile(path, R"({"k":"v"})");
    writeFile(dir.filePath(".Keyloom.json.tmp-a1B2c3"), "{\"snippets\": ...");
    writeFile(dir.filePath(".Keyloom.json.tmp-busy00"), "{");
    writeFile(dir.filePath("Keyloom.json.backup"), "mine");
    writeFile(dir.filePath(".Other.json.tmp-a1B2c3"), "another domain's");
    const int busy = ::open(name(dir.filePath(".Keyloom.json.tmp-busy00")).constData(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    Preferences prefs(path);
    ::close(busy);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{".Keyloom.json.tmp-busy00", ".Other.json.tmp-a1B2c3",
                                 "Keyloom.json", "Keyloom.json.backup"}));
    EXPECT_EQ(prefs.string("k"), QStringLiteral("v"));
}

// The first release wrote through a temporary named <file>.XXXXXX (six random letters); a kill
// between its link and the rename left a full copy. Only regular files of that shape owned by
// the user go; names that read as a word, other shapes and other files stay.
TEST(PreferencesFiles, FirstReleaseTemporariesAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    writeFile(path, R"({"k":"v"})");
    const QStringList removed{"Keyloom.json.aBcDeF", "Keyloom.json.QwErTy", "Keyloom.json.xyzabQ",
                              "Keyloom.json.ABCDEf"};
    const QStringList kept{"Keyloom.json.backup", "Keyloom.json.BACKUP",  "Keyloom.json.Backup",
                           "Keyloom.json.aB3dEf", "Keyloom.json.aBcDeFg", "Keyloom.json.aBcDe",
                           "Keyloom.json.aBc-eF", "Keyloom.jsonaBcDeFx",  "Other.json.aBcDeF",
                           ".Keyloom.json.aBcDeF"};
    for (const QString& file : removed + kept)
        writeFile(dir.filePath(file), "{\"snippets\": {\"$data\": \"W10=\"}}");
    // Not regular files: a link (to a file that must survive too) and a folder.
    writeFile(dir.filePath("target"), "linked");
    ASSERT_EQ(::symlink("target", name(dir.filePath("Keyloom.json.LnKabc")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Keyloom.json.DiRabc"));
    QStringList special{"Keyloom.json.DiRabc", "Keyloom.json.LnKabc", "target"};
    // Another user's file of that shape (only root can make one).
    if (::geteuid() == 0) {
        writeFile(dir.filePath("Keyloom.json.NoBody"), "theirs");
        ASSERT_EQ(::chown(name(dir.filePath("Keyloom.json.NoBody")).constData(), 65534, 65534), 0);
        special << "Keyloom.json.NoBody";
    }

    Preferences prefs(path);
    QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = kept + special;
    expected << "Keyloom.json";
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readAll(dir.filePath("target")), "linked");
    EXPECT_EQ(prefs.string("k"), QStringLiteral("v"));
}

// A file that exists but cannot be read is never replaced: values stay in memory, and the
// user is told why.
TEST(PreferencesFiles, AFileThatCannotBeReadIsNeverWrittenOver)
{
    SharedFolder dir;
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        bool unprivileged;
    } rows[] = {
        {"owned by another user",
         [](const QString& p) {
             writeFile(p, R"({"k":"theirs"})");
             ::chmod(name(p).constData(), 0600);
         },
         true},
        {"write-only (0200)",
         [](const QString& p) {
             writeFile(p, R"({"k":"theirs"})");
             ::chmod(name(p).constData(), 0200);
         },
         false},
        {"a FIFO", [](const QString& p) { ::mkfifo(name(p).constData(), 0600); }, false},
        {"a link to /dev/zero", [](const QString& p) { ::symlink("/dev/zero", name(p)); }, false},
        {"a directory", [](const QString& p) { QDir().mkpath(p); }, false},
        {"larger than 64 MB",
         [](const QString& p) {
             writeFile(p, "{}");
             ::truncate(name(p).constData(), Preferences::maximumFileSize + 1);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path =
            dir.filePath(QString::fromUtf8(row.name).replace(' ', '_').replace('/', '_'));
        row.make(path);
        const mode_t kind = modeOf(path) & S_IFMT;
        const QByteArray before = S_ISREG(kind) && row.unprivileged ? readAll(path) : QByteArray();
        const auto body = [&]() -> int {
            Preferences prefs(path);
            if (prefs.problem().isEmpty())
                return 1;
            QSignalSpy problems(&prefs, &Preferences::storageProblem);
            prefs.setString("k", "mine");
            if (prefs.string("k") != QStringLiteral("mine"))
                return 2; // kept in memory
            if (prefs.flush())
                return 3;
            if (problems.isEmpty() || !prefs.problem().contains(QStringLiteral("cannot be read")))
                return 4;
            return 0;
        };
        // The file's owner (root) could read it; the point is a reader who cannot.
        const bool drop = row.unprivileged || (row.name[0] == 'w' && ::geteuid() == 0);
        EXPECT_EQ(drop ? asUnprivilegedUser(body) : body(), 0);
        EXPECT_EQ(modeOf(path) & S_IFMT, kind) << "still there, of the same kind";
        if (!before.isEmpty()) {
            EXPECT_EQ(readAll(path), before);
        }
        QStringList left = QDir(dir.dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter(".tmp-").isEmpty());
    }
}

// A failed write is reported with its reason, the values stay, and the next change tries again.
TEST(PreferencesFiles, FailedWritesAreReportedAndRetried)
{
    const struct
    {
        const char* name;
        std::function<void(const QString& dir, const QString& file)> make;
        std::function<void(const QString& dir, const QString& file)> repair;
    } rows[] = {
        {"a file where the folder should be",
         [](const QString& d, const QString&) { writeFile(d, "x"); },
         [](const QString& d, const QString&) { QFile::remove(d); }},
        {"a link to a missing file",
         [](const QString& d, const QString& f) {
             QDir().mkpath(d);
             ::symlink(name(d + "/missing/target.json").constData(), name(f).constData());
         },
         [](const QString& d, const QString&) { QDir().mkpath(d + "/missing"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir base;
        const QString folder = base.filePath("keyloom");
        const QString file = folder + "/Keyloom.json";
        row.make(folder, file);
        Preferences prefs(file);
        QSignalSpy problems(&prefs, &Preferences::storageProblem);
        prefs.setNumber("typingSpeed", 40);
        EXPECT_FALSE(prefs.flush());
        ASSERT_EQ(problems.count(), 1);
        EXPECT_TRUE(problems.first().first().toString().contains("could not be saved"));
        EXPECT_EQ(prefs.number("typingSpeed"), 40.0);
        EXPECT_TRUE(prefs.hasPendingChanges());

        row.repair(folder, file);
        prefs.setBoolean("humanize", false);
        EXPECT_TRUE(prefs.flush());
        EXPECT_TRUE(prefs.problem().isEmpty());
        EXPECT_EQ(problems.last().first().toString(), QString()) << "the notice is withdrawn";
        Preferences reread(file);
        EXPECT_EQ(reread.number("typingSpeed"), 40.0);
        EXPECT_EQ(reread.boolean("humanize"), false);
    }

    // A folder the user cannot write to.
    SharedFolder shared;
    const QString locked = shared.filePath("locked");
    QDir().mkpath(locked);
    ::chmod(name(locked).constData(), 0555);
    EXPECT_EQ(asUnprivilegedUser([&] {
                  Preferences prefs(locked + "/Keyloom.json");
                  prefs.setString("k", "v");
                  if (prefs.flush())
                      return 1;
                  if (!prefs.problem().contains(QString::fromLocal8Bit(strerror(EACCES))))
                      return 2;
                  return prefs.string("k") == QStringLiteral("v") ? 0 : 3;
              }),
              0);
}

// A burst of changes is one write, made once the changes have paused, and a flush writes at once.
TEST(PreferencesFiles, ChangesAreWrittenOnceAfterABurst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    Preferences prefs(path);
    for (int speed = 5; speed <= 120; ++speed)
        prefs.setNumber("typingSpeed", speed);
    EXPECT_FALSE(QFile::exists(path)) << "not written during the burst";
    ASSERT_TRUE(waitForWrite(prefs));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(Preferences(path).number("typingSpeed"), 120.0);

    const ino_t written = inodeOf(path);
    prefs.setBoolean("humanize", false);
    EXPECT_EQ(inodeOf(path), written);
    EXPECT_TRUE(prefs.flush());
    EXPECT_NE(inodeOf(path), written);
    EXPECT_EQ(Preferences(path).boolean("humanize"), false);
}

} // namespace

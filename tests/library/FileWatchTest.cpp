// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The preferences file is looked at only when something happened to it, and every change
// another process makes is still seen by the next read.
#include "library/FileWatch.h"
#include "library/Preferences.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

QByteArray name(const QString& path)
{
    return QFile::encodeName(path);
}

// Rewrites the file where it is (same inode), as an editor that saves in place does.
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(name(path).constData(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

TEST(FileWatch, QuietUntilTheFileItselfChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    writeFile(path, "{}");
    FileWatch watch(path);
    ASSERT_TRUE(watch.isWatching());
    EXPECT_FALSE(watch.mayHaveChanged());

    // Other files in the folder, the domain's own temporaries among them, are not the file.
    writeFile(dir.filePath(".Keyloom.json.tmp-a1B2c3"), "{");
    writeFile(dir.filePath("Keyloom.UITests.json"), "{}");
    QFile::remove(dir.filePath(".Keyloom.json.tmp-a1B2c3"));
    EXPECT_FALSE(watch.mayHaveChanged());

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"replaced", [&] { writeFile(path, R"({"a":1})"); }},
        {"rewritten in place", [&] { rewriteInPlace(path, R"({"a":2})"); }},
        {"modes changed", [&] { QFile::setPermissions(path, QFile::ReadOwner); }},
        {"removed", [&] { QFile::remove(path); }},
        {"created again", [&] { writeFile(path, "{}"); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_TRUE(watch.mayHaveChanged());
        EXPECT_FALSE(watch.mayHaveChanged()) << "each change is told once";
    }

    // The folder itself replaced: the watch follows the path to the new folder.
    const QString folder = dir.filePath("keyloom");
    const QString inside = folder + "/Keyloom.json";
    writeFile(inside, "{}");
    FileWatch moved(inside);
    ASSERT_TRUE(QDir(dir.path()).rename("keyloom", "old"));
    writeFile(inside, R"({"new":1})");
    EXPECT_TRUE(moved.mayHaveChanged());
    EXPECT_TRUE(moved.isWatching());
    rewriteInPlace(inside, R"({"new":22})");
    EXPECT_TRUE(moved.mayHaveChanged());
    EXPECT_FALSE(moved.mayHaveChanged());
}

// Without a folder to watch every look says "maybe", until the folder is there.
TEST(FileWatch, AMissingFolderIsWatchedOnceItExists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("not/yet/Keyloom.json");
    FileWatch watch(path);
    EXPECT_FALSE(watch.isWatching());
    EXPECT_TRUE(watch.mayHaveChanged());
    EXPECT_TRUE(watch.mayHaveChanged());
    QDir().mkpath(dir.filePath("not/yet"));
    EXPECT_TRUE(watch.mayHaveChanged()) << "set now; what came before is unknown";
    EXPECT_TRUE(watch.isWatching());
    EXPECT_FALSE(watch.mayHaveChanged());
    writeFile(path, "{}");
    EXPECT_TRUE(watch.mayHaveChanged());
}

// What another process does to the file is seen by the very next read, without the event loop,
// also through a link and in a folder that did not exist when the domain started.
TEST(FileWatch, EveryChangeByAnotherProcessIsSeenByTheNextRead)
{
    const struct
    {
        const char* name;
        // Makes the file (holding k = "before") and returns the path the domain reads.
        std::function<QString(const QString& dir)> make;
        std::function<void(const QString& dir)> change;
        std::optional<QString> expected;
        std::optional<QString> before = QStringLiteral("before");
    } rows[] = {
        {"replaced", [](const QString& d) { return d + "/Keyloom.json"; },
         [](const QString& d) { writeFile(d + "/Keyloom.json", R"({"k":"after"})"); }, "after"},
        {"rewritten in place", [](const QString& d) { return d + "/Keyloom.json"; },
         [](const QString& d) { rewriteInPlace(d + "/Keyloom.json", R"({"k":"later"})"); },
         "later"},
        {"removed", [](const QString& d) { return d + "/Keyloom.json"; },
         [](const QString& d) { QFile::remove(d + "/Keyloom.json"); }, std::nullopt},
        {"a link retargeted",
         [](const QString& d) {
             QFile::rename(d + "/Keyloom.json", d + "/one.json");
             writeFile(d + "/two.json", R"({"k":"two"})");
             QFile::link(d + "/one.json", d + "/Keyloom.json");
             return d + "/Keyloom.json";
         },
         [](const QString& d) {
             QFile::remove(d + "/Keyloom.json");
             QFile::link(d + "/two.json", d + "/Keyloom.json");
         },
         "two"},
        {"the link's file edited in its own folder",
         [](const QString& d) {
             QDir().mkpath(d + "/elsewhere");
             QFile::rename(d + "/Keyloom.json", d + "/elsewhere/real.json");
             QFile::link(d + "/elsewhere/real.json", d + "/Keyloom.json");
             return d + "/Keyloom.json";
         },
         [](const QString& d) { rewriteInPlace(d + "/elsewhere/real.json", R"({"k":"edited"})"); },
         "edited"},
        {"its folder made later",
         [](const QString& d) {
             QFile::remove(d + "/Keyloom.json");
             return d + "/later/Keyloom.json";
         },
         [](const QString& d) { writeFile(d + "/later/Keyloom.json", R"({"k":"made"})"); }, "made",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        writeFile(dir.filePath("Keyloom.json"), R"({"k":"before"})");
        Preferences prefs(row.make(dir.path()));
        EXPECT_EQ(prefs.string("k"), row.before);
        EXPECT_EQ(prefs.string("k"), row.before);
        row.change(dir.path());
        EXPECT_EQ(prefs.string("k"), row.expected);
    }
}

} // namespace

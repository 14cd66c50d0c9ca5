// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/x11/KeyboardRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The pid of a process that has ended.
qint64 endedPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Rewrites the record as a run with `pid` would have left it.
void leaveAs(const QString& path, qint64 pid)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    object.insert(QStringLiteral("pid"), pid);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}
} // namespace

TEST(KeyboardRecordTest, AKilledRunsChangesComeBackOnceForItsDisplay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keyboard.json"));
    {
        KeyboardRecord record(path, QStringLiteral(":1"));
        record.noteCapsLockReleased(true);
        record.noteBinding(200, {0x1000e4, 0x1000c4});
        record.noteBinding(200, {0x10003b1, 0x1000391});
        record.noteBinding(201, {0x1000df, 0x1000df});
        ASSERT_TRUE(QFile::exists(path));
        struct stat status{};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        // Only keycodes and key symbols: no text of any snippet.
    }
    // While the run that wrote it is alive, nobody else takes it.
    EXPECT_TRUE(KeyboardRecord(path, QStringLiteral(":1")).takeLeftOver().empty());
    ASSERT_TRUE(QFile::exists(path));

    leaveAs(path, endedPid());
    EXPECT_TRUE(KeyboardRecord(path, QStringLiteral(":2")).takeLeftOver().empty())
        << "another display's record is not ours to repair";
    ASSERT_TRUE(QFile::exists(path));

    const KeyboardRecord::Changes left = KeyboardRecord(path, QStringLiteral(":1")).takeLeftOver();
    EXPECT_TRUE(left.capsLock);
    ASSERT_EQ(left.keys.size(), 2u);
    EXPECT_EQ(left.keys.at(200).size(), 2u) << "every binding the key may still hold";
    EXPECT_TRUE(left.keys.at(201).contains(KeyboardRecord::Symbols{0x1000df, 0x1000df}));
    EXPECT_FALSE(QFile::exists(path)) << "repaired once";
}

TEST(KeyboardRecordTest, NothingIsLeftOnceEverythingIsPutBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keyboard.json"));
    KeyboardRecord record(path, QStringLiteral(":1"));
    record.noteBinding(200, {0x1000e4, 0x1000c4});
    record.noteCapsLockReleased(true);
    record.noteKeysRestored();
    EXPECT_TRUE(QFile::exists(path)) << "Caps Lock is still released";
    record.noteCapsLockReleased(false);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(KeyboardRecordTest, ALinkAtTheRecordIsNeitherReadNorWrittenThrough)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keyboard.json"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(R"({"display":":1","capsLock":true,"keys":{}})");
    }
    ASSERT_TRUE(QFile::link(elsewhere, path));
    EXPECT_TRUE(KeyboardRecord(path, QStringLiteral(":1")).takeLeftOver().empty());
    KeyboardRecord record(path, QStringLiteral(":1"));
    record.noteBinding(200, {1, 2});
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray(R"({"display":":1","capsLock":true,"keys":{}})"));
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link is replaced by our own file";
}

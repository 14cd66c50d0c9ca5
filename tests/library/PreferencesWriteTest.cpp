// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Writes on the writer's thread: the main thread goes on while a write is under way, sync()
// answers once the changes are on disk, flush() waits for the write in hand.
#include "library/Preferences.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QJsonObject onDisk(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                       : QJsonObject();
}

// A data value whose encoder holds the write until the test lets it go, and says on which
// thread it ran.
class HeldValue
{
public:
    Preferences::DataSnapshot source(QByteArray bytes)
    {
        return [this, bytes] {
            return [this, bytes] {
                std::unique_lock lock(m_mutex);
                m_encoderThread = std::this_thread::get_id();
                ++m_entered;
                m_changed.notify_all();
                // Bounded, so that a write made on the main thread fails the test, not hangs it.
                m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
                return bytes;
            };
        };
    }
    // True once the encoder has been called `count` times in all.
    bool entered(int count = 1)
    {
        std::lock_guard lock(m_mutex);
        return m_entered >= count;
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered > 0; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::thread::id encoderThread()
    {
        std::lock_guard lock(m_mutex);
        return m_encoderThread;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
    std::thread::id m_encoderThread;
};

class PreferencesWrites : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("keyloom/Keyloom.json"));
};

// The coalesced write is encoded and written on the writer's thread: while it is held there,
// the main thread's event loop runs, values change and read back, and nothing is on disk yet.
// Changes made meanwhile follow in a second write.
TEST_F(PreferencesWrites, TheMainThreadGoesOnWhileAWriteIsUnderWay)
{
    Preferences prefs(path);
    HeldValue held;
    prefs.setDataSource("big", held.source("xy"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.entered(); }, 5000))
        << "the coalesced write starts once changes pause";
    EXPECT_NE(held.encoderThread(), std::this_thread::get_id());

    prefs.setString("during", "the write");
    EXPECT_EQ(prefs.string("during"), QStringLiteral("the write"));
    QTest::qWait(Preferences::writeDelayMs + 100); // the event loop keeps turning
    EXPECT_TRUE(prefs.hasPendingChanges());
    EXPECT_FALSE(QFile::exists(path));

    held.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prefs.hasPendingChanges(); }, 5000));
    const QJsonObject file = onDisk(path);
    EXPECT_EQ(file.value("big"), QJsonValue(QJsonObject{{"$data", "eHk="}}));
    EXPECT_EQ(file.value("during"), QJsonValue("the write"));
}

// sync() never answers from within the call; it answers true once every change made before it
// is on disk (later changes wait for a later write), false when they could not be written, and
// every pending answer comes before the domain goes.
TEST_F(PreferencesWrites, SyncAnswersOnceTheChangesAreOnDisk)
{
    auto prefs = std::make_unique<Preferences>(path);
    QList<std::pair<QString, bool>> answers;
    const auto answer = [&](const QString& name) {
        return [&answers, name, this](bool written) {
            // What the file held when the answer came.
            answers.append({name + "=" + onDisk(path).value("k").toString(), written});
        };
    };

    prefs->sync(answer("nothing pending"));
    EXPECT_TRUE(answers.isEmpty()) << "not from within sync()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_EQ(answers.takeFirst(), (std::pair<QString, bool>{"nothing pending=", true}));

    // A change, a write held on the writer's thread, a second change and a second sync.
    HeldValue held;
    prefs->setString("k", "1");
    prefs->setDataSource("held", held.source("z"), true);
    prefs->sync(answer("first"));
    held.waitUntilEntered();
    prefs->setString("k", "2");
    prefs->sync(answer("second"));
    held.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
    EXPECT_EQ(answers.takeFirst(), (std::pair<QString, bool>{"first=1", true}));
    EXPECT_EQ(answers.takeFirst(), (std::pair<QString, bool>{"second=2", true}));
    EXPECT_FALSE(prefs->hasPendingChanges());

    // A write that fails: a file where the folder should be.
    prefs->dropDataSource("held");
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "in the way");
    QSignalSpy problems(prefs.get(), &Preferences::storageProblem);
    prefs->setString("k", "3");
    prefs->sync(answer("failed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_EQ(answers.takeFirst().second, false);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(problems.first().first().toString().contains("could not be saved"));
    EXPECT_TRUE(prefs->hasPendingChanges()) << "the change is kept for the next write";
    EXPECT_EQ(prefs->string("k"), QStringLiteral("3"));

    // Repaired; the domain goes before the write's answer came back.
    QFile::remove(folder);
    prefs->setString("k", "4");
    prefs->sync(answer("at the end"));
    prefs.reset();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first(), (std::pair<QString, bool>{"at the end=4", true}));
}

// flush(), the quit path, waits for the write under way and then writes what came after it.
TEST_F(PreferencesWrites, FlushWaitsForTheWriteUnderWay)
{
    Preferences prefs(path);
    HeldValue held;
    prefs.setDataSource("held", held.source("xy"), true);
    prefs.sync();
    held.waitUntilEntered();
    prefs.setNumber("typingSpeed", 60);
    // Let the held write go only once the main thread is waiting in flush().
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.open();
    });
    EXPECT_TRUE(prefs.flush());
    release.join();
    EXPECT_FALSE(prefs.hasPendingChanges());
    const QJsonObject file = onDisk(path);
    EXPECT_EQ(file.value("held"), QJsonValue(QJsonObject{{"$data", "eHk="}}));
    EXPECT_EQ(file.value("typingSpeed"), QJsonValue(60));
}

} // namespace

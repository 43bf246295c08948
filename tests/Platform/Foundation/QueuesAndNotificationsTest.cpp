/*
 * Covers how work and messages pass between threads and objects: a queue that runs tasks one by
 * one on a worker thread, a centre that hands posted notifications to matching observers, and the
 * passing of work to the main thread. The queue tests rely on sync, waitUntilIdle or the
 * destructor to know that tasks have finished before they read the results. Where a thread has to
 * end or an event to arrive, the tests poll with a limit of five seconds.
 */
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

TEST(SerialQueue, RunsTasksOneAtATimeInSubmissionOrder) {
    // Needs no lock as long as tasks do not overlap and the test reads it only once the queue is
    // idle or gone.
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    bool overlapped = false;
    {
        SerialQueue queue("test.queue");
        for (int i = 0; i < 200; ++i)
            queue.async([&, i] {
                // A task that began before another had left would raise the count to 2.
                if (++concurrent > 1)
                    overlapped = true;
                order.push_back(i);
                --concurrent;
            });
        queue.waitUntilIdle();
        EXPECT_EQ(order.size(), 200u);
        queue.async([&] { order.push_back(-1); });
    } // the destructor runs what is still queued
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 201u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(order.back(), -1);
}

// Linux lists each thread of the process as a directory whose comm file holds its name and a
// newline, hence the trim. A thread that ends between the listing and the open counts as no match.
bool threadNamed(const QString& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
            return true;
    }
    return false;
}

// Looks once more after the loop, so a change during the last sleep still counts.
bool becomes(bool expected, const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (condition() != expected && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition() == expected;
}

// An idle queue holds no thread; the next task starts one, in order, and the queue knows it.
TEST(SerialQueue, WorkerEndsWhenIdleAndTheNextTaskStartsAnother) {
    // Exactly 15 characters, the longest thread name Linux keeps; a longer one would be cut and
    // never match.
    const QString name = QStringLiteral("idle.test-queue");
    std::vector<int> order;
    {
        SerialQueue queue(name.toStdString(), std::chrono::milliseconds(30));
        EXPECT_FALSE(threadNamed(name)); // nothing queued yet
        bool current = false;
        queue.sync([&] { current = queue.isCurrent(); });
        EXPECT_TRUE(current);
        EXPECT_FALSE(queue.isCurrent());
        for (int round = 0; round < 3; ++round) {
            // Each round waits until the worker is gone, so its first task has to start a new
            // thread.
            ASSERT_TRUE(becomes(false, [&] { return threadNamed(name); })) << "round " << round;
            // Takes i and round by value, since both change before the task may run. Round 2 with
            // i = 7 stores 207 at index 107.
            for (int i = 0; i < 50; ++i)
                queue.async([&, i, round] { order.push_back(round * 100 + i); });
            queue.sync([&] { current = queue.isCurrent() && threadNamed(name); });
            EXPECT_TRUE(current);
        }
        ASSERT_TRUE(becomes(false, [&] { return threadNamed(name); }));
        queue.async([&] { order.push_back(-1); });
    } // the destructor still runs what the last task queued
    ASSERT_EQ(order.size(), 151u);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(order[round * 50 + i], round * 100 + i);
    EXPECT_EQ(order.back(), -1);
}

TEST(NotificationCenter, DeliversByNameAndSenderAndForgetsDestroyedContexts) {
    NotificationCenter center;
    QObject sender;
    auto* context = new QObject;
    QStringList seen;
    center.addObserver(QStringLiteral("a"), context, [&](const Notification& n) {
        seen << QStringLiteral("ctx:") + n.userInfo.value(QStringLiteral("v")).toString();
    });
    center.addObserver(
        QStringLiteral("a"), nullptr, [&](const Notification&) { seen << QStringLiteral("from sender"); },
        &sender);
    const auto token =
        center.addObserver(QStringLiteral("b"), nullptr, [&](const Notification&) { seen << "b"; });
    // A post without a sender reaches the context's observer but not the one bound to sender; the
    // next post reaches both, in the order they were added. The list is read without running an
    // event loop, so delivery must happen within post.
    center.post(QStringLiteral("a"), nullptr, {{QStringLiteral("v"), 1}});
    center.post(QStringLiteral("a"), &sender, {{QStringLiteral("v"), 2}});
    center.removeObserver(token);
    center.post(QStringLiteral("b"));
    delete context;
    center.post(QStringLiteral("a"), &sender, {{QStringLiteral("v"), 3}});
    EXPECT_EQ(seen, (QStringList{"ctx:1", "ctx:2", "from sender", "from sender"}));
}

TEST(MainThread, WorkFromAnotherThreadRunsOnTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        MainThread::async([&] {
            ranOnMain = MainThread::isCurrent();
            done = true;
        });
    });
    worker.join();
    QElapsedTimer t;
    t.start();
    // The worker has already ended, so the work can only run when this thread handles its events.
    while (!done && t.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ranOnMain);
}

} // namespace

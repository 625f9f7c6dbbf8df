#include "parallel.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

// Every part is done once, and the call returns only when all are.
TEST(ForEachPart, EveryPartIsDoneOnceBeforeItReturns) {
    for (int parts : {0, 1, 2, 7, 64}) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> done(size_t(std::max(parts, 1)));
        ForEachPart(parts, [&](int part) { ++done[size_t(part)]; });
        for (int part = 0; part < parts; ++part) EXPECT_EQ(done[size_t(part)], 1) << part;
    }
}

// A pool whose every thread is held by other work does not hold the parts up: the calling thread
// does them.
TEST(ForEachPart, APoolThatIsAllBusyLeavesThePartsToTheCaller) {
    QThreadPool* pool = QThreadPool::globalInstance();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding{0};
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([released, &holding] {
            ++holding;
            released.wait();
        });
    while (holding < pool->maxThreadCount()) std::this_thread::yield();

    std::vector<int> done(16, 0);
    ForEachPart(16, [&](int part) { ++done[size_t(part)]; });
    EXPECT_EQ(done, std::vector<int>(16, 1));
    release.set_value();
    pool->waitForDone();
}

TEST(ForEachPart, SmallWorkIsOnePart) {
    EXPECT_EQ(PartsFor(10, 1000), 1);
    EXPECT_EQ(PartsFor(0, 1000), 1);
    EXPECT_GE(PartsFor(1000000, 1), 1);
    EXPECT_LE(PartsFor(1000000, 1), std::max(1, QThread::idealThreadCount()));
}

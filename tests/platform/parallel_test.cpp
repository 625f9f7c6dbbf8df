#include "parallel.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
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

// A part that throws does not cut the others short, wherever it runs: each runs to its end, and
// the exception reaches the caller after all of them.
TEST(ForEachPart, APartThatThrowsLetsTheOthersEndAndThenReachesTheCaller) {
    for (int thrower : {0, 5, 15}) {
        SCOPED_TRACE(thrower);
        std::vector<std::atomic<int>> done(16);
        EXPECT_THROW(ForEachPart(16,
                                 [&](int part) {
                                     if (part == thrower) throw std::runtime_error("part");
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     ++done[size_t(part)];
                                 }),
                     std::runtime_error);
        for (int part = 0; part < 16; ++part)
            EXPECT_EQ(done[size_t(part)], part == thrower ? 0 : 1) << part;
    }
}

TEST(ForEachPart, SmallWorkIsOnePart) {
    EXPECT_EQ(PartsFor(10, 1000), 1);
    EXPECT_EQ(PartsFor(0, 1000), 1);
    EXPECT_GE(PartsFor(1000000, 1), 1);
    EXPECT_LE(PartsFor(1000000, 1), std::max(1, QThread::idealThreadCount()));
}

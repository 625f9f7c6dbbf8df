#include "parallel.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Shared by the caller and the pool threads it asked for. A pool thread that starts after the
// caller has done every part finds nothing left and never touches the work, which may be gone.
struct Parts {
    explicit Parts(int count, const std::function<void(int)>* work) : count(count), work(work) {}
    const int count;
    const std::function<void(int)>* const work;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;
    std::exception_ptr failure;  // the first part that threw, given to the caller

    void TakeWhileAny() {
        for (int part; (part = next.fetch_add(1)) < count;) {
            std::exception_ptr thrown;
            try {
                (*work)(part);
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (thrown && !failure) failure = thrown;
            if (++done == count) allDone.notify_all();
        }
    }
};

}  // namespace

void ForEachPart(int parts, const std::function<void(int part)>& work) {
    if (parts <= 0) return;
    if (parts == 1) {
        work(0);
        return;
    }
    auto shared = std::make_shared<Parts>(parts, &work);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 1; i < parts; ++i) pool->start([shared] { shared->TakeWhileAny(); });
    shared->TakeWhileAny();
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done == shared->count; });
    // Every part has ended, the ones that threw too: the work may go now, and the failure with it.
    if (shared->failure) std::rethrow_exception(shared->failure);
}

int PartsFor(long long items, long long perPart) {
    const long long processors = std::max(1, QThread::idealThreadCount());
    const long long wanted = perPart > 0 ? items / perPart : processors;
    return int(std::clamp(wanted, 1LL, processors));
}

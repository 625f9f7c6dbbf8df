#include "labsync.h"

#include "labserver.h"

QString LabStatusText(const LabStatus& status) {
    if (status.connected && status.queued == 0)
        return QStringLiteral("Лабораторная база: подключена");
    return QStringLiteral("Лабораторная база: в очереди %1").arg(status.queued);
}

LabSync::LabSync(LabQueue& queue, Options options, std::function<void(const LabStatus&)> status)
    : queue_(queue), options_(std::move(options)), onStatus_(std::move(status)) {
    status_.queued = queue_.Pending();
    thread_ = std::thread([this] { Run(); });
}

LabSync::~LabSync() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LabSync::Notify() {
    {
        const std::lock_guard lock(mutex_);
        notified_ = true;
    }
    // A sender pausing after a failure only puts the new event on the disk and sleeps on.
    wake_.notify_all();
}

LabStatus LabSync::Status() const {
    const std::lock_guard lock(mutex_);
    return status_;
}

bool LabSync::WaitDrained(std::chrono::milliseconds timeout) {
    Notify();
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, timeout, [this] {
        return status_.connected && status_.queued == 0 && queue_.Pending() == 0;
    });
}

void LabSync::Publish(LabStatus status) {
    bool changed;
    {
        const std::lock_guard lock(mutex_);
        changed = !(status == status_);
        status_ = status;
    }
    drained_.notify_all();
    if (changed && onStatus_) onStatus_(status);
}

void LabSync::Run() {
    LabServer server;
    std::chrono::milliseconds pause = options_.retry;
    LabStatus status = Status();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stop_) return;
        }
        bool failed = false;
        // Sends until the queue is empty or the server fails.
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (stop_) return;
                notified_ = false;
            }
            status.queued = queue_.Pending();
            const LabQueue::Batch batch = queue_.Next(options_.batch);
            if (batch.empty() && server.Connected()) break;
            QString error;
            bool refused = false;
            if (!server.Connected() && !server.Connect(options_.connection, &error, &refused)) {
                status.connected = false;
                status.error = error;
                status.refused = refused;
                failed = true;
                break;
            }
            status.connected = true;
            if (batch.empty()) {
                status.error.clear();
                status.refused = false;
                break;
            }
            if (!server.Store(batch.events, &error)) {
                // A server that went away mid-way, or a statement it would not take: the batch is
                // sent again later, and what it already has is passed over then.
                server.Disconnect();
                status.connected = false;
                status.error = error;
                failed = true;
                break;
            }
            if (const FileStatus marked = queue_.MarkSent(batch); !marked) {
                status.error = marked.reason;
                failed = true;
                break;
            }
            status.error.clear();
            status.refused = false;
            status.queued = queue_.Pending();
            Publish(status);
        }
        status.queued = queue_.Pending();
        Publish(status);
        const auto wait = failed ? pause : options_.longestRetry;
        pause = failed ? std::min(pause * 2, options_.longestRetry) : options_.retry;
        std::unique_lock lock(mutex_);
        // A failure waits its pause even when notified: each new measurement does not hurry a
        // server that is down.
        if (failed) {
            pausing_ = true;
            const auto until = std::chrono::steady_clock::now() + wait;
            while (wake_.wait_until(lock, until, [this] { return stop_ || notified_; }) && !stop_) {
                // A power cut while the server is away loses no event appended before it.
                notified_ = false;
                lock.unlock();
                queue_.Sync();
                lock.lock();
            }
            pausing_ = false;
        } else
            wake_.wait_for(lock, wait, [this] { return stop_ || notified_; });
    }
}

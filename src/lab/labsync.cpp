#include "labsync.h"

#include <QDir>

#include "labserver.h"

QString LabStatusText(const LabStatus& status) {
    if (status.queued == LabQueue::kUncounted)
        return QStringLiteral("Лабораторная база: в очереди …");
    if (status.connected && status.queued == 0)
        return QStringLiteral("Лабораторная база: подключена");
    return QStringLiteral("Лабораторная база: в очереди %1").arg(status.queued);
}

QStringList LabNotices::Heard(const LabStatus& status) {
    QStringList boxes;
    // A refused login: measuring goes on and the queue keeps the events.
    if (status.refused && !refusalTold_)
        boxes << QStringLiteral(
                     "Сервер лабораторной базы отказал во входе:\n%1\nИзмерения "
                     "сохраняются и ждут в очереди.")
                     .arg(status.error);
    refusalTold_ = status.refused;
    if (status.fileProblem != problemTold_ && !status.fileProblem.isEmpty())
        boxes << status.fileProblem;
    problemTold_ = status.fileProblem;
    if (status.setAside > setAsideTold_)
        boxes << QStringLiteral(
                     "Строки очереди лабораторной базы, которые не удалось прочитать "
                     "(%1), отложены в файл\n%2\nСобытия после них отправляются.")
                     .arg(status.setAside - setAsideTold_)
                     .arg(QDir::toNativeSeparators(rejectedPath_));
    setAsideTold_ = status.setAside;
    if (status.eventsRefused > eventsRefusedTold_)
        boxes << QStringLiteral(
                     "Сервер лабораторной базы не принял событие:\n%1\nОно отложено в "
                     "файл\n%2\nСобытия после него отправляются.")
                     .arg(status.eventRefusal, QDir::toNativeSeparators(rejectedPath_));
    eventsRefusedTold_ = status.eventsRefused;
    return boxes;
}

LabSync::LabSync(LabQueue& queue, Options options, std::function<void(const LabStatus&)> status)
    : queue_(queue), options_(std::move(options)), onStatus_(std::move(status)) {
    status_.queued = queue_.Pending();
    status_.fileProblem = queue_.Problem();
    thread_ = std::thread([this] { Run(); });
}

LabSync::~LabSync() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        stopping_ = true;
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

void LabSync::Publish(LabStatus status, bool always) {
    bool changed;
    {
        const std::lock_guard lock(mutex_);
        changed = always || !(status == status_);
        status_ = status;
    }
    drained_.notify_all();
    if (changed && onStatus_) onStatus_(status);
}

void LabSync::Run() {
    LabServer server;
    std::chrono::milliseconds pause = options_.retry;
    LabStatus status = Status();
    // Counted here: a queue of gigabytes would hold the window's start for seconds.
    queue_.Count([this] { return stopping_.load(); });
    status.queued = queue_.Pending();
    Publish(status, true);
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
            status.fileProblem = queue_.Problem();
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
            int refusedAt = -1;
            const bool stored = server.Store(batch.events, &error, &refusedAt);
            // An event the server refuses for what it holds would stop the queue for good: the
            // events before it are stored again without it, and it is set aside.
            const QString refusal = error;
            if (!stored &&
                (refusedAt < 0 || !server.Store(batch.Before(refusedAt).events, &error))) {
                // A server that went away mid-way, or a statement it would not take: the batch is
                // sent again later, and what it already has is passed over then.
                server.Disconnect();
                status.connected = false;
                status.error = error;
                failed = true;
                break;
            }
            // A mark that cannot be written is only told: the queue keeps it meanwhile.
            FileStatus marked = queue_.MarkSent(stored ? batch : batch.Before(refusedAt));
            if (marked && !stored) {
                marked = queue_.MarkSent(batch.SettingAside(refusedAt));
                if (marked) {
                    ++status.eventsRefused;
                    status.eventRefusal = refusal;
                }
            }
            status.fileProblem = queue_.Problem();
            if (!marked) {
                // Lines that could not be set aside: the batch holds no events to send again.
                status.error = marked.reason;
                failed = true;
                break;
            }
            status.error.clear();
            status.refused = false;
            status.queued = queue_.Pending();
            status.setAside = queue_.SetAside() - status.eventsRefused;
            Publish(status, true);
        }
        status.queued = queue_.Pending();
        status.fileProblem = queue_.Problem();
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

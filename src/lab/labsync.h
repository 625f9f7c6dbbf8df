#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "labqueue.h"

// Where the station's events go: the state the status line shows.
struct LabStatus {
    bool connected = false;
    qsizetype queued = 0;         // LabQueue::kUncounted while the queue is counted
    QString error;                // why the last attempt failed; empty after a success
    bool refused = false;         // the server answered and refused the login
    QString fileProblem;          // what is wrong with the queue's files (LabQueue::Problem)
    qsizetype setAside = 0;       // lines of the queue set aside since the start, not events
    qsizetype eventsRefused = 0;  // events the server refused for what they hold, set aside
    QString eventRefusal;         // the server's word on the last of them

    bool operator==(const LabStatus&) const = default;
};

// "Лабораторная база: подключена" or "Лабораторная база: в очереди N" ("в очереди …" while the
// queue is counted).
QString LabStatusText(const LabStatus& status);

// What the operator is told of the sender's statuses, each thing once: a refused login (again only
// after a login that succeeded), a problem with the queue's files (again when it changes), lines
// and events set aside (each time more are).
class LabNotices {
  public:
    explicit LabNotices(QString rejectedPath) : rejectedPath_(std::move(rejectedPath)) {}
    // The texts of the boxes this status calls for; none when it tells nothing new.
    QStringList Heard(const LabStatus& status);

  private:
    QString rejectedPath_;
    bool refusalTold_ = false;
    QString problemTold_;
    qsizetype setAsideTold_ = 0;
    qsizetype eventsRefusedTold_ = 0;
};

// Sends the queue's events to the laboratory database on a thread of its own, in order, a batch
// per transaction, and marks them sent once the server has them. It connects when there is
// something to send, and tries again after a pause while the server is down or refusing: the
// window that appends events never waits for it.
class LabSync {
  public:
    struct Options {
        QString connection;                     // libpq's connection string or "service=name"
        std::chrono::milliseconds retry{2000};  // the first pause after a failure
        std::chrono::milliseconds longestRetry{30000};
        int batch = 500;  // events per transaction
    };
    // `status` hears the first status, every change and every delivery, in order, on the sending
    // thread. The thread counts the queue before it sends: until then the count is unknown.
    LabSync(LabQueue& queue, Options options, std::function<void(const LabStatus&)> status = {});
    ~LabSync();  // stops the thread

    // Something was appended: send it now.
    void Notify();
    LabStatus Status() const;
    // Waits until the queue is empty and sent, at most `timeout`; true when it is.
    bool WaitDrained(std::chrono::milliseconds timeout);

  private:
    void Run();
    // Tells the status when it changed, or `always`: the first, which the window tells the
    // operator of, and after each delivery (the queue's count the window shows changed with it
    // even when the status did not).
    void Publish(LabStatus status, bool always = false);

    LabQueue& queue_;
    const Options options_;
    std::function<void(const LabStatus&)> onStatus_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    bool stop_ = false;
    std::atomic<bool> stopping_ = false;  // stop_, read without the lock while counting
    bool notified_ = false;
    bool pausing_ = false;  // after a failure: notices wait for the pause to end
    LabStatus status_;
    std::thread thread_;
};

#pragma once

#include <QString>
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
    qsizetype queued = 0;
    QString error;         // why the last attempt failed; empty after a success
    bool refused = false;  // the server answered and refused the login

    bool operator==(const LabStatus&) const = default;
};

// "Лабораторная база: подключена" or "Лабораторная база: в очереди N".
QString LabStatusText(const LabStatus& status);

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
    // `status` hears every change, on the sending thread.
    LabSync(LabQueue& queue, Options options, std::function<void(const LabStatus&)> status = {});
    ~LabSync();  // stops the thread

    // Something was appended: send it now.
    void Notify();
    LabStatus Status() const;
    // Waits until the queue is empty and sent, at most `timeout`; true when it is.
    bool WaitDrained(std::chrono::milliseconds timeout);

  private:
    void Run();
    void Publish(LabStatus status);

    LabQueue& queue_;
    const Options options_;
    std::function<void(const LabStatus&)> onStatus_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    bool stop_ = false;
    bool notified_ = false;
    bool pausing_ = false;  // after a failure: notices wait for the pause to end
    LabStatus status_;
    std::thread thread_;
};

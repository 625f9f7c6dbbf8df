#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <vector>

#include "filestore.h"
#include "labevent.h"

// The station's events on their way to the laboratory database: "Data/LabQueue.jsonl", one event
// a line, only ever appended to, and "Data/LabQueue.sent", the number of its bytes whose events
// the server has. Both are written through the file store. An event is appended before the
// server is asked for anything, so that a server that is down, slow or refusing costs the station
// nothing; the events go to the server in the order they were appended, and a resend (after a
// crash between the server's answer and the mark) changes nothing there, as each has its own key.
// When every event has gone, both files are removed.
//
// Safe to use from two threads: the window appends, the sender takes and marks.
class LabQueue {
  public:
    explicit LabQueue(const QString& appFolder);

    static QString QueueName();  // "Data/LabQueue.jsonl"
    static QString SentName();   // "Data/LabQueue.sent"

    // Appends the event; the failure leaves the queue as it was. The append is not waited for on
    // the disk, so that storing a measurement costs little more than without the laboratory
    // database: the sender syncs the queue before it reads it, a few milliseconds later.
    FileStatus Append(const LabEvent& event);
    // Waits until what was appended is on the disk (the sender calls it after every append, also
    // while the server is away).
    void Sync();

    // The events not yet sent.
    qsizetype Pending() const;

    // The next events not yet sent, at most `max` (lines that are not events are passed over), and
    // the mark that says they are sent. The queue is synced to the disk first.
    struct Batch {
        std::vector<LabEvent> events;
        qint64 end = 0;
        bool empty() const { return events.empty() && end == 0; }
    };
    Batch Next(int max);
    // Marks the events of a batch as sent.
    FileStatus MarkSent(const Batch& batch);

  private:
    qint64 ReadMark() const;
    qsizetype CountLines(qint64 from) const;

    QString queuePath_;
    QString sentPath_;
    mutable std::mutex mutex_;
    AppendingFile appender_;  // the queue, held open between appends
    qint64 sent_ = 0;         // bytes of the queue whose events are sent
    qsizetype pending_ = 0;   // events after them
    bool unsynced_ = false;   // appended since the last sync
};

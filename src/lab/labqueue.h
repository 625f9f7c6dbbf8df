#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "filestore.h"
#include "labevent.h"

// The station's events on their way to the laboratory database: "Data/LabQueue.jsonl", one event
// a line, only ever appended to, and "Data/LabQueue.sent", the number of its bytes whose events
// the server has. Both are written through the file store. An event is appended before the
// server is asked for anything, so that a server that is down, slow or refusing costs the station
// nothing; the events go to the server in the order they were appended, and a resend (after a
// crash between the server's answer and the mark) changes nothing there, as each has its own key.
// When every event has gone, both files are removed. A line of any length is read whole; a line
// that is not an event is set aside in "Data/LabQueue.rejected.jsonl" and the queue goes on.
//
// The queue's files are opened only when they are regular files, without waiting: a FIFO, a
// device or a folder in the place of one is refused and told by Problem().
//
// Safe to use from two threads: the window appends, the sender counts, takes and marks.
class LabQueue {
  public:
    explicit LabQueue(const QString& appFolder);

    static QString QueueName();     // "Data/LabQueue.jsonl"
    static QString SentName();      // "Data/LabQueue.sent"
    static QString RejectedName();  // "Data/LabQueue.rejected.jsonl"

    // Appends the event; the failure leaves the queue as it was. The append is not waited for on
    // the disk, so that storing a measurement costs little more than without the laboratory
    // database: the sender syncs the queue before it reads it, a few milliseconds later.
    FileStatus Append(const LabEvent& event);
    // Waits until what was appended is on the disk (the sender calls it after every append, also
    // while the server is away).
    void Sync();

    // Counts the lines not yet sent. A queue of gigabytes takes seconds: the sender does it on its
    // own thread before it sends, and until then Pending() does not know. `cancelled` ends it
    // early (the program closing), the count still unknown.
    void Count(const std::function<bool()>& cancelled = {});
    // The events not yet sent (lines, as counted); kUncounted before Count().
    static constexpr qsizetype kUncounted = -1;
    qsizetype Pending() const;

    // The next events not yet sent, at most `max`, and the mark that says they are sent. A line
    // that is not an event ends the batch before it or, first in a batch, makes a batch of the
    // lines to set aside (`rejected`, without events), so that setting lines aside that fails
    // never sends events again. The queue is synced to the disk first.
    struct Batch {
        std::vector<LabEvent> events;
        std::vector<QByteArray> rejected;  // lines that are not events
        qsizetype lines = 0;               // lines from the mark to the end
        qint64 end = 0;
        // Where each event's line is, and the batch's lines before it.
        struct Place {
            qint64 start = 0, end = 0;
            qsizetype linesBefore = 0;
        };
        std::vector<Place> places;
        bool empty() const { return end == 0; }
        // For an event the server refuses for what it holds: the events before it, and then it
        // alone as a line to set aside.
        Batch Before(size_t event) const;
        Batch SettingAside(size_t event) const;
    };
    Batch Next(int max);
    // Marks the events of a batch as sent, after setting its rejected lines aside. Fails only when
    // they could not be set aside: then nothing is marked. A mark that cannot be written to its
    // file is kept here (told by Problem()), so that nothing is sent again while the program runs.
    FileStatus MarkSent(const Batch& batch);

    // Lines set aside since the queue was opened.
    qsizetype SetAside() const;
    // What is wrong with the queue's files, each told with its path; empty when nothing is.
    QString Problem() const;

  private:
    qint64 ReadMark();
    FileStatus CheckQueueFile();
    FileStatus SetAsideLines(const std::vector<QByteArray>& lines);

    QString queuePath_;
    QString sentPath_;
    QString rejectedPath_;
    mutable std::mutex mutex_;
    AppendingFile appender_;  // the queue, held open between appends
    qint64 sent_ = 0;         // bytes of the queue whose events are sent
    qsizetype pending_ = 0;   // lines after them; before Count() the lines appended
    bool counted_ = false;
    bool unsynced_ = false;  // appended since the last sync
    qsizetype setAside_ = 0;
    // The problems of each file, told by Problem(); each is cleared when its file works again.
    QString queueProblem_;
    QString markProblem_;
    QString rejectedProblem_;
};

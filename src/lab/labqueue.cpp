#include "labqueue.h"

#include <QFile>
#include <QFileInfo>

#include "appfolder.h"

namespace {

// At most this much of the queue is read for one batch.
constexpr qint64 kBatchBytes = 4 << 20;

}  // namespace

QString LabQueue::QueueName() { return QStringLiteral("Data/LabQueue.jsonl"); }
QString LabQueue::SentName() { return QStringLiteral("Data/LabQueue.sent"); }

LabQueue::LabQueue(const QString& appFolder)
    : queuePath_(AppFile(appFolder, QueueName())),
      sentPath_(AppFile(appFolder, SentName())),
      appender_(queuePath_) {
    const qint64 size = QFileInfo(queuePath_).size();
    // A last line cut short by a crash is closed, so that the next event starts a line of its
    // own; the cut line is passed over as it is not an event.
    if (size > 0) {
        QFile file(queuePath_);
        if (file.open(QIODevice::ReadOnly) && file.seek(size - 1) && file.read(1) != "\n")
            AppendToFile(queuePath_, "\n");
    }
    sent_ = ReadMark();
    if (sent_ > QFileInfo(queuePath_).size()) sent_ = 0;  // a mark of an older queue
    pending_ = CountLines(sent_);
}

qint64 LabQueue::ReadMark() const {
    const std::optional<QByteArray> text = ReadFileHead(sentPath_, 32);
    if (!text) return 0;
    bool ok = false;
    const qint64 mark = text->trimmed().toLongLong(&ok);
    return ok && mark > 0 ? mark : 0;
}

qsizetype LabQueue::CountLines(qint64 from) const {
    QFile file(queuePath_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) return 0;
    qsizetype lines = 0;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty()) break;
        lines += piece.count('\n');
    }
    return lines;
}

FileStatus LabQueue::Append(const LabEvent& event) {
    const QByteArray line = EventLine(event) + '\n';
    const std::lock_guard lock(mutex_);
    FileStatus status = appender_.Append(line);
    if (status) {
        ++pending_;
        unsynced_ = true;
    }
    return status;
}

qsizetype LabQueue::Pending() const {
    const std::lock_guard lock(mutex_);
    return pending_;
}

void LabQueue::Sync() {
    bool sync = false;
    {
        const std::lock_guard lock(mutex_);
        sync = unsynced_;
        unsynced_ = false;
    }
    if (sync && !SyncFile(queuePath_)) {
        const std::lock_guard lock(mutex_);
        unsynced_ = true;
    }
}

LabQueue::Batch LabQueue::Next(int max) {
    qint64 from = 0, size = 0;
    {
        const std::lock_guard lock(mutex_);
        from = sent_;
        size = QFileInfo(queuePath_).size();
    }
    // What goes to the server is on the station's disk first.
    Sync();
    Batch batch;
    if (size <= from) return batch;
    QFile file(queuePath_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) return batch;
    // Only the whole lines that stood when the size was taken: an append under way is left for
    // the next batch.
    const QByteArray bytes = file.read(std::min(size - from, kBatchBytes));
    qsizetype at = 0;
    while (int(batch.events.size()) < max) {
        const qsizetype feed = bytes.indexOf('\n', at);
        if (feed < 0) break;
        if (std::optional<LabEvent> event =
                ParseEventLine(QByteArrayView(bytes).sliced(at, feed - at)))
            batch.events.push_back(std::move(*event));
        at = feed + 1;
    }
    batch.end = from + at;
    if (at == 0) batch.end = 0;
    return batch;
}

FileStatus LabQueue::MarkSent(const Batch& batch) {
    // Only the sender marks: sent_ changes on its thread alone, and the lines it passes are read
    // without holding up an append.
    qint64 from = 0;
    {
        const std::lock_guard lock(mutex_);
        from = sent_;
    }
    if (batch.end <= from) return {};
    QFile file(queuePath_);
    qsizetype lines = 0;
    if (file.open(QIODevice::ReadOnly) && file.seek(from))
        lines = file.read(batch.end - from).count('\n');
    {
        const std::lock_guard lock(mutex_);
        if (batch.end >= QFileInfo(queuePath_).size()) {
            // Everything is sent: the queue starts anew. The mark goes first: without it the
            // queue is sent again from its start, which changes nothing on the server.
            FileStatus status = RemoveFile(sentPath_);
            appender_.Close();
            if (status) status = RemoveFile(queuePath_);
            if (status) {
                sent_ = 0;
                pending_ = 0;
                return status;
            }
        }
    }
    // The mark is written while the window may append: an append never waits for its sync.
    FileStatus status = WriteWholeFile(sentPath_, QByteArray::number(batch.end) + '\n');
    if (status) {
        const std::lock_guard lock(mutex_);
        sent_ = batch.end;
        pending_ = std::max<qsizetype>(0, pending_ - lines);
    }
    return status;
}

#include "labqueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "appfolder.h"

namespace {

// At most this much of the queue is read for one batch, unless its first line is longer.
constexpr qint64 kBatchBytes = 4 << 20;

QString QueueProblem(const QString& path, const FileStatus& status) {
    return FileFailureText(QStringLiteral("Очередь лабораторной базы не открыта:"), path, status);
}

QString MarkProblem(const QString& path, const FileStatus& status) {
    return FileFailureText(
               QStringLiteral("Отметка отправленных событий лабораторной базы не сохраняется:"),
               path, status) +
           QStringLiteral(
               "\nСобытия отправляются; после перезапуска программы часть из них "
               "будет отправлена ещё раз, сервер сохранит каждое один раз.");
}

}  // namespace

QString LabQueue::QueueName() { return QStringLiteral("Data/LabQueue.jsonl"); }
QString LabQueue::SentName() { return QStringLiteral("Data/LabQueue.sent"); }
QString LabQueue::RejectedName() { return QStringLiteral("Data/LabQueue.rejected.jsonl"); }

LabQueue::LabQueue(const QString& appFolder)
    : queuePath_(AppFile(appFolder, QueueName())),
      sentPath_(AppFile(appFolder, SentName())),
      rejectedPath_(AppFile(appFolder, RejectedName())),
      appender_(queuePath_) {
    QFile file;
    if (const FileStatus opened = OpenRegularFile(queuePath_, file); !opened)
        queueProblem_ = QueueProblem(queuePath_, opened);
    const qint64 size = file.isOpen() ? file.size() : 0;
    // A last line cut short by a crash is closed, so that the next event starts a line of its
    // own; the cut line is set aside as it is not an event.
    if (size > 0 && file.seek(size - 1) && file.read(1) != "\n") AppendToFile(queuePath_, "\n");
    sent_ = ReadMark();
    if (sent_ > size) sent_ = 0;  // a mark of an older queue
    // Nothing to count: the queue knows its lines from the start.
    counted_ = size <= sent_;
}

qint64 LabQueue::ReadMark() {
    QFile file;
    if (const FileStatus opened = OpenRegularFile(sentPath_, file); !opened) {
        markProblem_ = MarkProblem(sentPath_, opened);
        return 0;
    }
    if (!file.isOpen()) return 0;
    bool ok = false;
    const qint64 mark = file.read(32).trimmed().toLongLong(&ok);
    return ok && mark > 0 ? mark : 0;
}

FileStatus LabQueue::CheckQueueFile() {
    FileStatus regular = CheckRegularFile(queuePath_);
    if (regular)
        queueProblem_.clear();
    else
        queueProblem_ = QueueProblem(queuePath_, regular);
    return regular;
}

void LabQueue::Count(const std::function<bool()>& cancelled) {
    qint64 from = 0;
    qsizetype appended = 0;
    QFile file;
    {
        // The lines as far as the file goes now; the appends after it are counted as they come.
        const std::lock_guard lock(mutex_);
        from = sent_;
        appended = pending_;
        if (!OpenRegularFile(queuePath_, file) || !file.isOpen()) {
            counted_ = true;
            return;
        }
    }
    const qint64 size = file.size();
    qsizetype lines = 0;
    if (file.seek(from)) {
        for (qint64 at = from; at < size;) {
            const QByteArray piece = file.read(std::min<qint64>(size - at, 1 << 20));
            if (piece.isEmpty()) break;
            lines += piece.count('\n');
            at += piece.size();
            if (cancelled && cancelled()) return;
        }
    }
    const std::lock_guard lock(mutex_);
    pending_ = lines + (pending_ - appended);
    counted_ = true;
}

FileStatus LabQueue::Append(const LabEvent& event) {
    const QByteArray line = EventLine(event) + '\n';
    const std::lock_guard lock(mutex_);
    // The appender refuses what is not a regular file too; looked at here, the status line names
    // it.
    if (FileStatus regular = CheckQueueFile(); !regular) return regular;
    FileStatus status = appender_.Append(line);
    if (status) {
        ++pending_;
        unsynced_ = true;
    }
    return status;
}

qsizetype LabQueue::Pending() const {
    const std::lock_guard lock(mutex_);
    return counted_ ? pending_ : kUncounted;
}

qsizetype LabQueue::SetAside() const {
    const std::lock_guard lock(mutex_);
    return setAside_;
}

QString LabQueue::Problem() const {
    const std::lock_guard lock(mutex_);
    QStringList problems;
    for (const QString* problem : {&queueProblem_, &markProblem_, &rejectedProblem_})
        if (!problem->isEmpty()) problems << *problem;
    return problems.join(QStringLiteral("\n\n"));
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
        if (!CheckQueueFile()) return {};
        from = sent_;
        size = QFileInfo(queuePath_).size();
    }
    // What goes to the server is on the station's disk first.
    Sync();
    Batch batch;
    if (size <= from) return batch;
    QFile file;
    if (const FileStatus opened = OpenRegularFile(queuePath_, file); !opened) {
        const std::lock_guard lock(mutex_);
        queueProblem_ = QueueProblem(queuePath_, opened);
        return batch;
    }
    if (!file.isOpen() || !file.seek(from)) return batch;
    // Only the whole lines that stood when the size was taken: an append under way is left for
    // the next batch.
    const qint64 left = size - from;
    QByteArray bytes = file.read(std::min(left, kBatchBytes));
    qsizetype at = 0, scan = 0;
    while (int(batch.events.size()) < max) {
        const qsizetype feed = bytes.indexOf('\n', scan);
        if (feed < 0) {
            // A first line longer than the buffer is read on to its end.
            if (at > 0 || bytes.size() >= left) break;
            scan = bytes.size();
            const QByteArray more = file.read(std::min(left - bytes.size(), kBatchBytes));
            if (more.isEmpty()) break;
            bytes += more;
            continue;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(at, feed - at);
        if (!line.trimmed().isEmpty()) {
            // Events and lines to set aside go in batches of their own.
            if (std::optional<LabEvent> event = ParseEventLine(line)) {
                if (!batch.rejected.empty()) break;
                batch.events.push_back(std::move(*event));
                batch.places.push_back({from + at, from + feed + 1, batch.lines});
            } else {
                if (!batch.events.empty()) break;
                batch.rejected.push_back(line.toByteArray());
            }
        }
        ++batch.lines;
        at = scan = feed + 1;
    }
    batch.end = at > 0 ? from + at : 0;
    return batch;
}

LabQueue::Batch LabQueue::Batch::Before(size_t event) const {
    Batch before;
    before.events.assign(events.begin(), events.begin() + qsizetype(event));
    before.places.assign(places.begin(), places.begin() + qsizetype(event));
    before.end = places[event].start;
    before.lines = places[event].linesBefore;
    return before;
}

LabQueue::Batch LabQueue::Batch::SettingAside(size_t event) const {
    Batch aside;
    aside.rejected.push_back(EventLine(events[event]));
    aside.end = places[event].end;
    aside.lines = 1;
    return aside;
}

FileStatus LabQueue::SetAsideLines(const std::vector<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += line + '\n';
    FileStatus status = CheckRegularFile(rejectedPath_);
    if (status) status = AppendToFile(rejectedPath_, bytes);
    const std::lock_guard lock(mutex_);
    if (status) {
        setAside_ += qsizetype(lines.size());
        rejectedProblem_.clear();
    } else {
        rejectedProblem_ = FileFailureText(
            QStringLiteral("Непрочитанные строки очереди лабораторной базы не удалось отложить в"),
            rejectedPath_, status);
    }
    return status;
}

FileStatus LabQueue::MarkSent(const Batch& batch) {
    // Only the sender marks: sent_ changes on its thread alone.
    qint64 from = 0;
    {
        const std::lock_guard lock(mutex_);
        from = sent_;
    }
    if (batch.end <= from) return {};
    if (!batch.rejected.empty())
        if (FileStatus setAside = SetAsideLines(batch.rejected); !setAside) return setAside;
    bool sentIsFile = false;
    const FileStatus sentFile = CheckRegularFile(sentPath_, &sentIsFile);
    {
        const std::lock_guard lock(mutex_);
        if (batch.end >= QFileInfo(queuePath_).size()) {
            // Everything is sent: the queue starts anew. The mark goes first: without it the
            // queue is sent again from its start, which changes nothing on the server. A mark
            // that is not a file is never read as one, and stays.
            FileStatus status = sentIsFile ? RemoveFile(sentPath_) : FileStatus{};
            if (status) {
                appender_.Close();
                status = RemoveFile(queuePath_);
            }
            if (status) {
                sent_ = 0;
                pending_ = 0;
                counted_ = true;
                if (sentFile) markProblem_.clear();
                return {};
            }
        }
    }
    // The mark is written while the window may append: an append never waits for its sync.
    FileStatus written = sentFile;
    if (written) written = WriteWholeFile(sentPath_, QByteArray::number(batch.end) + '\n');
    const std::lock_guard lock(mutex_);
    markProblem_ = written ? QString() : MarkProblem(sentPath_, written);
    sent_ = batch.end;
    pending_ = std::max<qsizetype>(0, pending_ - batch.lines);
    return {};
}

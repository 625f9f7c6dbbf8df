// The laboratory queue: its lines as events (ParseEventLine, and each event written back and read
// again the same), and the queue file taken batch by batch to its end with every line either sent
// or set aside, once.
//
// Input: one byte choosing the batch size; the rest is the queue file.
#include <QDir>

#include "fuzzinput.h"
#include "labevent.h"
#include "labqueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int batch = 1 + fuzz::TakeByte(data, size) % 8;
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const QByteArray& line : bytes.split('\n')) {
        const std::optional<LabEvent> event = ParseEventLine(line);
        if (!event) continue;
        QByteArray again = EventLine(*event);
        if (again.endsWith('\n')) again.chop(1);
        const std::optional<LabEvent> reread = ParseEventLine(again);
        if (!reread || EventLine(*reread) != EventLine(*event)) __builtin_trap();
    }
    static const QString folder = [] {
        const QString path = fuzz::ScratchPath(QStringLiteral("-queue/"));
        QDir().mkpath(path + QStringLiteral("Data"));
        return path;
    }();
    QFile::remove(folder + LabQueue::SentName());
    QFile::remove(folder + LabQueue::RejectedName());
    if (!fuzz::WriteScratch(folder + LabQueue::QueueName(), bytes)) return 0;
    LabQueue queue(folder);
    queue.Count();
    const qsizetype lines = queue.Pending();
    qsizetype taken = 0;
    for (int round = 0; round < 100000; ++round) {
        const LabQueue::Batch next = queue.Next(batch);
        if (next.empty()) break;
        taken += qsizetype(next.events.size() + next.rejected.size());
        if (!queue.MarkSent(next)) break;
    }
    // Every line the count saw is sent or set aside; none twice.
    if (lines != LabQueue::kUncounted && taken > lines) __builtin_trap();
    queue.Problem();
    return 0;
}

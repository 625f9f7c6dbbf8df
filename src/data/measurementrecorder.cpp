/*
 * Stores one measurement in a fixed order: the database record first, then its journal line, then
 * the calls to the listeners. A failure up to the append returns early, so the later steps run
 * only for a stored record.
 */
#include "measurementrecorder.h"

#include <QDir>

#include "appfolder.h"
#include "database.h"

MeasurementRecorder::Outcome MeasurementRecorder::Record(IndenterKind kind,
                                                         const QByteArray& record,
                                                         const JournalEntry& made) {
    const QString path = AppFile(appFolder_, DatabaseName(kind));
    const auto failed = [&path](const QString& why) {
        return Outcome{false,
                       QStringLiteral("Не удалось добавить измерение в файл ") +
                           QDir::toNativeSeparators(path) + QStringLiteral(":\n") + why,
                       {}};
    };
    // A 48-byte record, for instance, is refused for Quadratic, which takes 60, before the file is
    // touched.
    if (record.size() != RecordSize(kind)) return failed(QStringLiteral("запись не того метода"));
    QString why;
    if (!AppendRecord(path, record, RecordSize(kind), &why)) return failed(why);
    Outcome outcome{true, {}, {}};
    // The journal is put in step with what the database holds.
    if (const FileStatus status = JournalAppended(appFolder_, kind, made); !status)
        outcome.journalError =
            FileFailureText(QStringLiteral("Измерение сохранено, но не записано в журнал"),
                            AppFile(appFolder_, JournalName(kind)), status);
    // The loop walks listeners_ itself, so a listener must not call AddListener from here: growing
    // the vector would invalidate the iteration.
    for (const Listener& listener : listeners_) listener(kind, record, made);
    return outcome;
}

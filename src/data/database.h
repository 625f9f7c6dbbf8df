#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "filestore.h"
#include "records.h"

// The per-method database files: flat sequences of fixed-size records, no header. The record count
// is the file size divided by the record size; a trailing partial record is ignored.

// The whole file; nullopt when it does not exist (the method has no database) or cannot be read.
std::optional<QByteArray> ReadDatabase(const QString& path);
// The same into a buffer the caller keeps, so that its memory is reused from one read to the next.
bool ReadDatabaseInto(const QString& path, QByteArray& buffer);

// Appends one record, creating the file when missing. A partial record left at the end by an
// interrupted write is cut off first, so every later record stays aligned. On failure nothing is
// added and `error` (when given) says why.
bool AppendRecord(const QString& path, const QByteArray& record, int recordSize,
                  QString* error = nullptr);

enum class DeleteOutcome {
    NoDatabase,  // nothing to delete from
    MoveFailed,  // the database could not be set aside: nothing changed (`error` says why)
    Deleted,     // done; the database is gone when no record remained
    Failed,      // the rewrite failed; the database was restored as it was
    FailedKept,  // the rewrite failed and the records are only in the temporary file
};

struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::NoDatabase;
    QString error;  // for MoveFailed, Failed and FailedKept: which file and why
    // Deleted: when the journal could not be brought in step, which file and why. Its lines no
    // longer match their records and show empty until the next append rewrites it.
    QString journalError;
};

// Creates or replaces a file with these bytes; false with the reason on failure.
using FileWriter =
    std::function<bool(const QString& path, const QByteArray& bytes, QString* error)>;
bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* error);

// Removes the records first..last (0-based, inclusive) of the method's database, through the
// method's temporary file under Temp/. The temporary file is removed only once the new database
// is complete. The journal loses the same lines.
DeleteResult DeleteMeasurements(const QString& appFolder, IndenterKind kind, int first, int last,
                                const FileWriter& write = WriteNewFile);

// Deletes the database of a diamond method and its journal; a Brinell database is kept. Fails when
// an existing database could not be removed.
FileStatus ClearDatabase(const QString& appFolder, IndenterKind kind);

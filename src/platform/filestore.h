#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

// Whole-file access for the small binary configuration and data files. Every write checks each
// write, flush, sync and close; a failure leaves the old file as it was and says why.

// The outcome of a file operation: converts to true when it succeeded. `reason` is the cause in
// the operator's language ("Недостаточно места на диске"), `code` the system's error number.
struct FileStatus {
    bool ok = true;
    int code = 0;
    QString reason;

    operator bool() const { return ok; }
    static FileStatus Failure(int code);
    static FileStatus Failure(const QString& reason);
};

// The cause of a system error number in Russian.
QString FileErrorText(int code);
// "<what> <path>\n<reason>", the text of the "Ошибка" box for a failed file operation.
QString FileFailureText(const QString& what, const QString& path, const FileStatus& status);

// Every file of ours is opened only when it is a regular file, and never waited on: a FIFO, a
// device or a folder in its place is refused ("Вместо файла находится канал или устройство").

// Whether the path names a regular file: ok for a regular file and for none (`exists` tells
// which); a folder, a FIFO, a device or a socket is a failure that says which it is.
FileStatus CheckRegularFile(const QString& path, bool* exists = nullptr);
// Opens a regular file for reading without waiting on it; a missing one leaves `file` closed and
// is no failure.
FileStatus OpenRegularFile(const QString& path, QFile& file);

// Reads at most maxBytes from the start of the file; nullopt when it does not exist or cannot be
// read.
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes);

// Whether a file is there and readable: a missing file is NotFound, a folder or a file that cannot
// be opened for reading is Unreadable (with the reason).
enum class FilePresence { NotFound, Readable, Unreadable };
FilePresence ProbeFile(const QString& path, FileStatus* status = nullptr);

// Creates or replaces the file with exactly these bytes: they are written to a temporary file
// beside it, synced, and renamed over the target only when complete. On failure the temporary
// file is removed and the old file stays as it was.
FileStatus WriteWholeFile(const QString& path, const QByteArray& bytes);
// The same with the bytes made piece by piece: `next` gives the next piece (valid until it is
// asked again), an empty one after the last. Without `sync` the file is not waited for on the
// disk: the rename still replaces the old file only with the whole new one, and the system writes
// it back in its own time.
FileStatus WriteWholeFileInPieces(const QString& path, const std::function<QByteArrayView()>& next,
                                  bool sync = true);

// Appends the bytes to the file (created when missing), first cutting it to a whole number of
// `unit`-byte records. On failure the file is cut back to the length it had, so no partial
// record stays. Without `sync` the append is not waited for on the disk (SyncFile does that
// later): a crash of the program still leaves it, a crash of the system may not.
FileStatus AppendToFile(const QString& path, const QByteArray& bytes, int unit = 1,
                        bool sync = true);

// A file appended to often, kept open between appends so that none pays an open and a close. Each
// append goes to the end the file has then (also after another writer); on failure it is cut
// back to that length and closed. A file removed meanwhile is opened anew. Not synced: SyncFile.
// Not shared between threads without a lock of the caller's.
class AppendingFile {
  public:
    explicit AppendingFile(QString path) : path_(std::move(path)) {}
    ~AppendingFile() { Close(); }
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    FileStatus Append(const QByteArray& bytes);
    // Closes the file (before it is removed or replaced); the next append opens it again.
    void Close();

  private:
    QString path_;
    int fd_ = -1;
};

// Waits until what was written to the file is on the disk; a missing file counts as synced.
FileStatus SyncFile(const QString& path);

// Removes the file; one that is not there counts as removed.
FileStatus RemoveFile(const QString& path);

// Gives the file `from` the name `to` unless a file of that name exists: then it fails with EEXIST
// and nothing changes.
FileStatus RenameWithoutReplacing(const QString& from, const QString& to);

// Tests inject faults into every write made through this file: the hook is asked before each
// step and returns the error number to fail it with, or 0.
enum class FileStep { Open, Write, Sync, Close, Rename, Remove };
using FileFaultHook = std::function<int(FileStep step, const QString& path)>;
void SetFileFaultHook(FileFaultHook hook);

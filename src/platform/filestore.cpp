/*
 * Reads, replaces, appends to, syncs, renames and removes files by direct POSIX calls, and turns
 * failures into a FileStatus with a Russian reason for the operator. The main opens, writes,
 * syncs, closes, renames and removals pass through Step, where a process-wide hook can make them
 * fail with a chosen errno. OpenRegular guards opens by name against folders, pipes and devices.
 * Whole-file writes build a temporary neighbour and rename it over the target, while appends write
 * in place and cut the file back when something fails. The error travels in errno between the
 * helpers, so it has to be read before any clean-up call can overwrite it.
 */
#include "filestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A function-local static is built on first use, so the hook also exists for code that runs during
// static initialisation.
FileFaultHook& FaultHook() {
    static FileFaultHook hook;
    return hook;
}

// The errno to simulate, or 0 to let the real call go ahead; with no hook set it is 0.
int Injected(FileStep step, const QString& path) {
    const FileFaultHook& hook = FaultHook();
    return hook ? hook(step, path) : 0;
}

// Runs one system call step; false with errno set when it or an injected fault failed.
template <typename Call>
bool Step(FileStep step, const QString& path, Call call) {
    // The hook is asked before the call, so an injected fault means that the system call is not
    // made at all.
    if (const int fault = Injected(step, path)) {
        errno = fault;
        return false;
    }
    return call();
}

// Writes all the bytes or returns false with errno set. The hook is asked again for each chunk, so
// a fault can be placed in the middle of a long write. A size of 0 succeeds without a call.
bool WriteAll(int fd, const QString& path, const char* data, qint64 size) {
    while (size > 0) {
        // One write on Linux transfers slightly less than 2 GiB at most; 1 << 30 stays below that.
        // For example, 2.5 GiB takes at least three rounds.
        const size_t chunk = size_t(std::min<qint64>(size, 1 << 30));
        ssize_t written = 0;
        if (!Step(FileStep::Write, path, [&] {
                written = ::write(fd, data, chunk);
                // An interrupted call counts as a success here, so that Step does not report it;
                // the loop then sees the negative count and repeats the same chunk.
                return written > 0 || (written < 0 && errno == EINTR);
            })) {
            if (errno == 0) errno = EIO;
            return false;
        }
        if (written < 0) continue;
        // A write may take fewer bytes than asked, so the position advances by what was really
        // written.
        data += written;
        size -= written;
    }
    return true;
}

// What stands where a regular file should.
QString NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return FileErrorText(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Вместо файла находится канал (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("Вместо файла находится устройство");
    if (S_ISSOCK(mode)) return QStringLiteral("Вместо файла находится сокет");
    return QStringLiteral("Это не обычный файл");
}

// Opens a file of ours without ever waiting on it: a FIFO, a device or a socket in its place is
// refused (errno ENODEV) before anything is read from or written to it, and so is a folder
// (EISDIR). The descriptor is blocking again once it is known to be a regular file.
int OpenRegular(const QByteArray& name, int flags, mode_t mode = 0666) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; opening one for writing
    // with no reader fails with ENXIO instead. O_CLOEXEC keeps the descriptor out of programs
    // started later.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // Zeroed so that st_mode stays 0 if fstat fails. The choice of code below relies on this to
    // tell a failed fstat, where errno counts, from a file of the wrong kind.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = !S_ISREG(info.st_mode) && info.st_mode != 0
                             ? (S_ISDIR(info.st_mode) ? EISDIR : ENODEV)
                             : errno;
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = code;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// The failure of an open of OpenRegular, errno as it left it: what stands in the file's place when
// that was the reason.
FileStatus OpenFailure(const QByteArray& name) {
    // Saved first, because the stat below may overwrite it.
    const int code = errno;
    struct stat st {};
    // ENODEV is OpenRegular's own refusal and ENXIO comes from the open of a socket or of a FIFO
    // without a reader. The second look by name finds out which kind it is; if a regular file
    // stands there by now, the plain error code is reported.
    if ((code == ENODEV || code == ENXIO) && ::stat(name.constData(), &st) == 0 &&
        !S_ISREG(st.st_mode))
        return FileStatus::Failure(NotRegularReason(st.st_mode));
    return FileStatus::Failure(code);
}

// Flushes the folder entry, without which a finished rename could be lost in a power cut. It is
// best effort: a failure here is not reported, as the new content is already in place.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileStatus FileStatus::Failure(int code) { return {false, code, FileErrorText(code)}; }

// A failure described by text alone carries code 0, so callers cannot tell success from failure by
// the code.
FileStatus FileStatus::Failure(const QString& reason) { return {false, 0, reason}; }

QString FileErrorText(int code) {
    switch (code) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Недостаточно места на диске");
        case EACCES:
        case EPERM:
            return QStringLiteral("Нет доступа");
        case EROFS:
            return QStringLiteral("Диск защищён от записи");
        case ENOENT:
            return QStringLiteral("Файл или папка не найдены");
        case ENOTDIR:
            return QStringLiteral("Вместо папки находится файл");
        case EISDIR:
            return QStringLiteral("Вместо файла находится папка");
        // ENODEV is set by OpenRegular and ENXIO by the system's open; both mean that something
        // other than a file is in the way.
        case ENODEV:
        case ENXIO:
            return QStringLiteral("Вместо файла находится канал или устройство");
        case EIO:
            return QStringLiteral("Ошибка ввода-вывода");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Открыто слишком много файлов");
        case ENAMETOOLONG:
            return QStringLiteral("Слишком длинное имя файла");
        case EFBIG:
            return QStringLiteral("Файл слишком велик");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("Файл занят другой программой");
        default:
            return QStringLiteral("Системная ошибка %1 (%2)")
                .arg(code)
                .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString FileFailureText(const QString& what, const QString& path, const FileStatus& status) {
    // The three-argument arg replaces all places in one pass, so a path that itself contains "%3"
    // is left as it is. Chained calls would substitute into it.
    return QStringLiteral("%1 %2\n%3").arg(what, QDir::toNativeSeparators(path), status.reason);
}

// A missing file is a success with *exists false; the status fails when the path cannot be
// examined or holds something else. `exists` may be null.
FileStatus CheckRegularFile(const QString& path, bool* exists) {
    struct stat st {};
    if (exists) *exists = false;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? FileStatus{} : FileStatus::Failure(errno);
    if (!S_ISREG(st.st_mode)) return FileStatus::Failure(NotRegularReason(st.st_mode));
    if (exists) *exists = true;
    return {};
}

// A missing file gives a success status with `file` left closed, so the caller must check isOpen()
// before reading.
FileStatus OpenRegularFile(const QString& path, QFile& file) {
    // The open itself never waits, and refuses what is not a regular file.
    const QByteArray name = QFile::encodeName(path);
    // O_NOCTTY keeps a terminal found at this path from becoming the controlling terminal of the
    // process.
    const int fd = OpenRegular(name, O_RDONLY | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? FileStatus{} : OpenFailure(name);
    // AutoCloseHandle hands the descriptor over to `file`, which closes it from then on; if QFile
    // refuses it, it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileStatus::Failure(EIO);
    }
    return {};
}

// Returns at most maxBytes from the start. An empty file gives an empty array, while a missing or
// unreadable one gives nullopt.
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes) {
    const int fd = OpenRegular(QFile::encodeName(path), O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // A 10-byte file with maxBytes 4 gives 4 bytes, with maxBytes 64 gives 10; a negative maxBytes
    // counts as 0.
    bytes.resize(qsizetype(std::clamp<qint64>(info.st_size, 0, std::max<qint64>(maxBytes, 0))));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // The file became shorter after its size was taken; the truncate below drops the part of
        // the buffer that was not filled.
        if (got == 0) break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

// Tells absence from trouble: NotFound leaves *status untouched, Unreadable fills it if given. The
// file is really opened, as stat succeeds even on a file without read permission.
FilePresence ProbeFile(const QString& path, FileStatus* status) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT) return FilePresence::NotFound;
        if (status) *status = FileStatus::Failure(errno);
        return FilePresence::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        if (status) *status = FileStatus::Failure(NotRegularReason(info.st_mode));
        // Failure from a text sets code 0; the code is put back for a folder so that callers can
        // recognise this case.
        if (status && S_ISDIR(info.st_mode)) status->code = EISDIR;
        return FilePresence::Unreadable;
    }
    const int fd = OpenRegular(name, O_RDONLY);
    if (fd < 0) {
        if (status) *status = FileStatus::Failure(errno);
        return FilePresence::Unreadable;
    }
    ::close(fd);
    return FilePresence::Readable;
}

namespace {

// WriteWholeFile with the bytes put into the temporary file by `write`; without `sync` nothing
// waits for the disk.
FileStatus WriteReplacing(const QString& path, const std::function<bool(int fd)>& write,
                          bool sync = true) {
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    // The temporary file lies in the target's own folder, because rename cannot move a file across
    // file systems. mkstemp replaces the six X with a unique ending in this same buffer.
    QByteArray temp = QFile::encodeName(target.absoluteFilePath()) + ".XXXXXX";
    int fd = -1;
    if (!Step(FileStep::Open, path, [&] { return (fd = ::mkstemp(temp.data())) >= 0; }))
        return FileStatus::Failure(errno);
    // Removes the temporary file and leaves the target as it was. The argument errno is evaluated
    // before the body runs, so the close and unlink cannot disturb it.
    const auto fail = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.constData());
        return FileStatus::Failure(code);
    };
    // The new file keeps the permissions of the one it replaces, or gets the usual ones.
    struct stat old {};
    mode_t mode = 0666;
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return fail(EISDIR);
        mode = old.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is put back at once. With a mask of 022
        // a new file gets 0666 & ~022 = 0644; without this step it would keep mkstemp's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd, mode);
    if (!write(fd)) return fail(errno);
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on an empty or partial file.
    if (sync && !Step(FileStep::Sync, path, [&] { return ::fsync(fd) == 0; })) return fail(errno);
    const int closing = fd;
    // Cleared before closing, so that `fail` does not close the same number twice, by which time
    // it could belong to another file.
    fd = -1;
    if (!Step(FileStep::Close, path, [&] { return ::close(closing) == 0; })) return fail(errno);
    // rename swaps the name in one step: other readers see either the complete old file or the
    // complete new one.
    if (!Step(FileStep::Rename, path, [&] {
            return ::rename(temp.constData(),
                            QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
        }))
        return fail(errno);
    if (sync) SyncFolder(folder);
    return {};
}

}  // namespace

FileStatus WriteWholeFile(const QString& path, const QByteArray& bytes) {
    return WriteReplacing(
        path, [&](int fd) { return WriteAll(fd, path, bytes.constData(), bytes.size()); });
}

FileStatus WriteWholeFileInPieces(const QString& path, const std::function<QByteArrayView()>& next,
                                  bool sync) {
    return WriteReplacing(
        path,
        [&](int fd) {
            // An empty piece ends the data, so one returned at once gives an empty file. Each view
            // is written out before `next` is called again, so the caller can reuse one buffer.
            for (QByteArrayView piece = next(); !piece.isEmpty(); piece = next())
                if (!WriteAll(fd, path, piece.data(), piece.size())) return false;
            return true;
        },
        sync);
}

// Appends records of `unit` bytes in place, creating the file if needed. On failure the file is
// cut back to its last whole record.
FileStatus AppendToFile(const QString& path, const QByteArray& bytes, int unit, bool sync) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    if (!Step(FileStep::Open, path,
              [&] { return (fd = OpenRegular(name, O_RDWR | O_CREAT)) >= 0; }))
        return OpenFailure(name);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return FileStatus::Failure(code);
    }
    const off_t size = info.st_size;
    // With a unit of 10, a file of 105 bytes has whole = 100: the 5 stray bytes are cut off and
    // the new record starts at 100, which keeps later records aligned. A unit of 1 or less keeps
    // the full size.
    const off_t whole = unit > 1 ? size - size % unit : size;
    const auto fail = [&](int code) {
        // Leave no partial record behind.
        if (::ftruncate(fd, whole) == 0) ::fsync(fd);
        ::close(fd);
        return FileStatus::Failure(code);
    };
    if (whole != size && ::ftruncate(fd, whole) != 0) return fail(errno);
    if (::lseek(fd, whole, SEEK_SET) < 0) return fail(errno);
    if (!WriteAll(fd, path, bytes.constData(), bytes.size())) return fail(errno);
    if (sync && !Step(FileStep::Sync, path, [&] { return ::fsync(fd) == 0; })) return fail(errno);
    const int closing = fd;
    fd = -1;
    if (!Step(FileStep::Close, path, [&] { return ::close(closing) == 0; })) {
        const int code = errno;
        // The data may not have reached the disk: cut it off again.
        (void)::truncate(name.constData(), whole);
        return FileStatus::Failure(code);
    }
    return {};
}

// Keeps the descriptor open between calls. It does not sync, so a success means that the system
// has taken the bytes, not that they are on the disk.
FileStatus AppendingFile::Append(const QByteArray& bytes) {
    struct stat info {};
    // A file removed since the last append (no name links to it) is not the one to write to.
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || info.st_nlink == 0)) Close();
    if (fd_ < 0) {
        const QByteArray name = QFile::encodeName(path_);
        if (!Step(FileStep::Open, path_,
                  [&] { return (fd_ = OpenRegular(name, O_WRONLY | O_CREAT)) >= 0; }))
            return OpenFailure(name);
        if (::fstat(fd_, &info) != 0) {
            const int code = errno;
            Close();
            return FileStatus::Failure(code);
        }
    }
    // `info` is fresh on both paths: from the check of the kept descriptor or from the fstat after
    // opening. The end is taken anew for each append, so text added by others since the last one
    // is kept.
    const off_t end = info.st_size;
    if (::lseek(fd_, end, SEEK_SET) < 0 || !WriteAll(fd_, path_, bytes.constData(), bytes.size())) {
        const int code = errno;
        // Leave no partial line behind.
        (void)::ftruncate(fd_, end);
        // Dropping the descriptor makes the next append open the file afresh.
        Close();
        return FileStatus::Failure(code);
    }
    return {};
}

// May be called repeatedly; the -1 also tells Append to open again.
void AppendingFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Flushes what was written earlier through other descriptors too, since fsync works on the file
// and not on one descriptor. A missing file counts as success.
FileStatus SyncFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = OpenRegular(name, O_RDONLY);
    if (fd < 0) return errno == ENOENT ? FileStatus{} : OpenFailure(name);
    const bool synced = Step(FileStep::Sync, path, [&] { return ::fsync(fd) == 0; });
    // Read before the close can change it; it has a meaning only when the sync failed.
    const int code = errno;
    ::close(fd);
    return synced ? FileStatus{} : FileStatus::Failure(code);
}

FileStatus RemoveFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // A file that is already gone counts as removed.
    if (!Step(FileStep::Remove, path,
              [&] { return ::unlink(name.constData()) == 0 || errno == ENOENT; }))
        return FileStatus::Failure(errno);
    return {};
}

// Fails with EEXIST when `to` is taken. The fault hook is given the new name, not the old one.
FileStatus RenameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    const bool renamed = Step(FileStep::Rename, to, [&] {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return true;
        // These two codes mean that the kernel or the file system does not know the flag; any
        // other error, such as an existing target, is final.
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: a hard link fails as well on an existing
        // name.
        if (::link(source.constData(), target.constData()) != 0) return false;
        ::unlink(source.constData());
        return true;
    });
    if (!renamed) return FileStatus::Failure(errno);
    return {};
}

// Replaces the one hook that all operations here share; an empty one turns injection off.
void SetFileFaultHook(FileFaultHook hook) { FaultHook() = std::move(hook); }

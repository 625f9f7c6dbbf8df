/*
 * Drives SANE devices: lists them, reads and sets their options, and turns the frames they deliver
 * into pages. A run begins with SetMultiTransfer(true), continues with AcquireNext until that
 * returns null, and finishes with EndAcquisition. AcquireNext opens the device when none is open,
 * and ReadPage passes the data of each frame to builder_, from which the page image is taken. The
 * reason a run stopped is left in status_, while finished_ keeps later calls from touching the
 * device. The helper functions look an option up by name on every use and treat a missing one as
 * an ordinary case.
 */
#include "scanner.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>

#include "saneapi.h"

Q_LOGGING_CATEGORY(lcScanner, "hardness.scanner", QtWarningMsg)

namespace {

// Bytes asked for per read: large enough to keep the calls few, small enough for a lively
// progress count.
constexpr SANE_Int kReadChunk = 256 * 1024;
// Bounds the search in FindOption if a device never answers null for an index past its last
// option.
constexpr int kMaxOptions = 4096;
// A page larger than the builder takes (a backend's parameters gone wrong, or endless data).
const QString kScanTooLargeText =
    QStringLiteral("Сканер передал изображение слишком большого размера");

// The dpi values offered when a device takes any resolution in a range.
constexpr int kCommonResolutions[] = {50, 75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800};

// The result of a search; a null descriptor means not found, and callers test that rather than the
// index. The descriptor is borrowed, not owned.
struct FoundOption {
    SANE_Int index = -1;
    const SANE_Option_Descriptor* descriptor = nullptr;
};

// Starts at 1 because SANE reserves option 0 for the number of options. An inactive option counts
// as absent, so the helpers neither read nor set one.
FoundOption FindOption(SaneApi& api, SANE_Handle handle, const char* name) {
    for (SANE_Int i = 1; i < kMaxOptions; ++i) {
        const SANE_Option_Descriptor* d = api.OptionDescriptor(handle, i);
        if (!d) break;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap))
            return {i, d};
    }
    return {};
}

QStringList StringChoices(const SANE_Option_Descriptor* d) {
    QStringList list;
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list)
        return list;
    // SANE ends a string list with a null pointer instead of giving its length.
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
        list << QString::fromUtf8(*s);
    return list;
}

QString GetString(SaneApi& api, SANE_Handle handle, const FoundOption& option) {
    if (!option.descriptor || option.descriptor->type != SANE_TYPE_STRING) return {};
    // One byte beyond the option's size keeps the text terminated even if the device fills all of
    // it: size 32 gives 33 zeroed bytes. The lower bound of 1 covers a zero or negative size.
    std::vector<char> buffer(size_t(std::max(option.descriptor->size, 1)) + 1, '\0');
    if (api.ControlOption(handle, option.index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buffer.data());
}

// Returns false if the option is missing, inactive, not a string, read-only or refused by the
// device; ApplyChoice goes on regardless.
bool SetString(SaneApi& api, SANE_Handle handle, const char* name, const QString& value) {
    const FoundOption option = FindOption(api, handle, name);
    if (!option.descriptor || option.descriptor->type != SANE_TYPE_STRING ||
        !SANE_OPTION_IS_SETTABLE(option.descriptor->cap))
        return false;
    const QByteArray utf8 = value.toUtf8();
    // At least as long as the option's declared size, since a backend may access that many bytes.
    // "Color" with size 32 gives 32 bytes: five of text, the rest zero.
    std::vector<char> buffer(size_t(std::max<SANE_Int>(option.descriptor->size, utf8.size() + 1)),
                             '\0');
    std::memcpy(buffer.data(), utf8.constData(), size_t(utf8.size()));
    return api.ControlOption(handle, option.index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

// Fixed-point words carry 16 fraction bits, so 300 dpi is 19660800. Adding 0.5 before the cast
// rounds to nearest: 299.99 becomes 300, not 299.
int WordToDpi(const SANE_Option_Descriptor* d, SANE_Word word) {
    return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(word) + 0.5) : int(word);
}

SANE_Word DpiToWord(const SANE_Option_Descriptor* d, int dpi) {
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : SANE_Word(dpi);
}

// Accepts null, so the result of a failed search can be passed straight in. The size check
// guarantees at least one word, which makes value[0] valid in ReadResolutions.
bool IsNumber(const SANE_Option_Descriptor* d) {
    return d && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
           d->size >= SANE_Int(sizeof(SANE_Word));
}

// Fills in the current resolution and the choices, sorted and without duplicates. Without a
// numeric resolution option both fields stay as they were.
void ReadResolutions(SaneApi& api, SANE_Handle handle, ScanDeviceOptions& options) {
    const FoundOption option = FindOption(api, handle, SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor* d = option.descriptor;
    if (!IsNumber(d)) return;
    // A resolution option may hold separate x and y values: read them all, use the first.
    std::vector<SANE_Word> value(size_t(d->size) / sizeof(SANE_Word), 0);
    if (api.ControlOption(handle, option.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
        SANE_STATUS_GOOD)
        options.resolutionDpi = WordToDpi(d, value[0]);
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // Word 0 of a SANE word list is the count, so the values sit at 1 to count inclusive: {3,
        // 100, 200, 300} offers three resolutions.
        const SANE_Word count = d->constraint.word_list[0];
        for (SANE_Word i = 1; i <= count; ++i)
            options.resolutionsDpi.push_back(WordToDpi(d, d->constraint.word_list[i]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const int low = WordToDpi(d, d->constraint.range->min);
        const int high = WordToDpi(d, d->constraint.range->max);
        for (int dpi : kCommonResolutions)
            if (dpi >= low && dpi <= high) options.resolutionsDpi.push_back(dpi);
        // A narrow range can miss all the common values, as 610 to 1100 does; its two ends are
        // offered then.
        if (options.resolutionsDpi.empty()) options.resolutionsDpi = {low, high};
    }
    // The current value must be among the choices even when it is not a common one: a device set
    // to 250 in a range of 50 to 600 gets 250 added.
    if (options.resolutionDpi > 0 &&
        std::find(options.resolutionsDpi.begin(), options.resolutionsDpi.end(),
                  options.resolutionDpi) == options.resolutionsDpi.end()) {
        options.resolutionsDpi.push_back(options.resolutionDpi);
    }
    std::sort(options.resolutionsDpi.begin(), options.resolutionsDpi.end());
    // std::unique removes only equal neighbours, so the sort has to come first. Duplicates can
    // arise when fractional values round to the same dpi or when a range has equal ends.
    options.resolutionsDpi.erase(
        std::unique(options.resolutionsDpi.begin(), options.resolutionsDpi.end()),
        options.resolutionsDpi.end());
}

bool SetResolution(SaneApi& api, SANE_Handle handle, int dpi) {
    const FoundOption option = FindOption(api, handle, SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor* d = option.descriptor;
    if (!IsNumber(d) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    // Every word gets the same value, so an option holding x and y resolutions (8 bytes, two
    // words) is set to 300 by 300, not just in one direction.
    std::vector<SANE_Word> value(size_t(d->size) / sizeof(SANE_Word), DpiToWord(d, dpi));
    return api.ControlOption(handle, option.index, SANE_ACTION_SET_VALUE, value.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

}  // namespace

QString ScanStatusText(SANE_Status status) {
    switch (status) {
        case SANE_STATUS_GOOD:
            return QStringLiteral("Нет ошибки");
        case SANE_STATUS_UNSUPPORTED:
            return QStringLiteral("Операция не поддерживается сканером");
        case SANE_STATUS_CANCELLED:
            return QStringLiteral("Сканирование отменено");
        case SANE_STATUS_DEVICE_BUSY:
            return QStringLiteral("Сканер занят");
        case SANE_STATUS_INVAL:
            return QStringLiteral("Недопустимые параметры сканирования");
        case SANE_STATUS_EOF:
            return QStringLiteral("Нет больше данных");
        case SANE_STATUS_JAMMED:
            return QStringLiteral("Замятие бумаги в устройстве подачи");
        case SANE_STATUS_NO_DOCS:
            return QStringLiteral("В устройстве подачи нет документов");
        case SANE_STATUS_COVER_OPEN:
            return QStringLiteral("Открыта крышка сканера");
        case SANE_STATUS_IO_ERROR:
            return QStringLiteral("Ошибка обмена данными со сканером");
        case SANE_STATUS_NO_MEM:
            return QStringLiteral("Недостаточно памяти");
        case SANE_STATUS_ACCESS_DENIED:
            return QStringLiteral("Нет доступа к сканеру");
    }
    // Reached only for a value outside the cases above, each of which returns; the number is then
    // all there is to show.
    return QStringLiteral("Ошибка сканера (код %1)").arg(int(status));
}

bool IsFeederSource(const QString& source) {
    // Lowering the case once lets the tests below use lower-case text only: "ADF Duplex" matches
    // as "adf duplex", while "Flatbed" matches nothing.
    const QString s = source.toLower();
    return s.contains(QLatin1String("adf")) || s.contains(QLatin1String("feeder")) ||
           s.contains(QLatin1String("automatic document"));
}

// Only a reference to api is kept, and the destructor still calls through it, so api must outlive
// the scanner.
Scanner::Scanner(SaneApi& api) : api_(api) {}

// The device has to be closed before the session ends. Exit is called only if Init succeeded.
Scanner::~Scanner() {
    EndAcquisition();
    if (sessionOpen_) api_.Exit();
}

// Does nothing when the session is already open. After a failure sessionOpen_ stays false, so the
// next call tries Init again; status is written only on failure.
bool Scanner::OpenSession(ScanStatus& status) {
    if (sessionOpen_) return true;
    const SANE_Status s = api_.Init();
    if (s != SANE_STATUS_GOOD) {
        qCDebug(lcScanner) << "SANE session cannot open:" << ScanStatusText(s);
        status = {ScanStatus::Failed, FailureText(s)};
        return false;
    }
    qCDebug(lcScanner) << "SANE session opened";
    sessionOpen_ = true;
    return true;
}

std::vector<ScanDevice> Scanner::Devices(ScanStatus* status) {
    ScanStatus local;
    std::vector<ScanDevice> result;
    if (OpenSession(local)) {
        const SANE_Device** list = nullptr;
        const SANE_Status s = api_.GetDevices(&list);
        if (s != SANE_STATUS_GOOD) {
            qCDebug(lcScanner) << "device list failed:" << ScanStatusText(s);
            local = {ScanStatus::Failed, FailureText(s)};
        }
        // The status is part of the condition so that the list is not walked after a failure.
        // Names are copied into QStrings because SANE keeps its list valid only until the next
        // device query or exit.
        for (; s == SANE_STATUS_GOOD && list && *list; ++list) {
            const SANE_Device* d = *list;
            result.push_back({QString::fromUtf8(d->name ? d->name : ""),
                              QString::fromUtf8(d->vendor ? d->vendor : ""),
                              QString::fromUtf8(d->model ? d->model : ""),
                              QString::fromUtf8(d->type ? d->type : "")});
        }
        if (s == SANE_STATUS_GOOD) qCDebug(lcScanner) << "devices found:" << result.size();
    }
    if (status) *status = local;
    return result;
}

// Works on a handle of its own and leaves handle_ and choice_ alone, so the values reported are
// those of the device as just opened. A device lacking these options still succeeds, with empty
// lists; on failure options is left cleared.
bool Scanner::QueryOptions(const QString& device, ScanDeviceOptions& options, ScanStatus* status) {
    ScanStatus local;
    options = {};
    SANE_Handle handle = nullptr;
    bool ok = OpenSession(local);
    if (ok) {
        const SANE_Status s = api_.Open(device.toUtf8().constData(), &handle);
        if (s != SANE_STATUS_GOOD) {
            qCDebug(lcScanner) << "cannot open" << device
                               << "for its options:" << ScanStatusText(s);
            local = {ScanStatus::Failed, FailureText(s)};
            ok = false;
        }
    }
    if (ok) {
        const FoundOption source = FindOption(api_, handle, SANE_NAME_SCAN_SOURCE);
        if (source.descriptor) {
            options.sources = StringChoices(source.descriptor);
            options.source = GetString(api_, handle, source);
        }
        const FoundOption mode = FindOption(api_, handle, SANE_NAME_SCAN_MODE);
        if (mode.descriptor) {
            options.modes = StringChoices(mode.descriptor);
            options.mode = GetString(api_, handle, mode);
        }
        ReadResolutions(api_, handle, options);
        api_.Close(handle);
        qCDebug(lcScanner) << device << "offers sources" << options.sources << "modes"
                           << options.modes << "resolutions" << options.resolutionsDpi;
    }
    if (status) *status = local;
    return ok;
}

// Switching on is the only thing that clears finished_ and cancelled_, so a new run after
// EndAcquisition or Cancel needs it. Switching off leaves the page count and the last status
// readable.
void Scanner::SetMultiTransfer(bool on) {
    multi_ = on;
    if (on) {
        // A new run.
        finished_ = false;
        cancelled_ = false;
        pages_ = 0;
        status_ = {};
    }
}

bool Scanner::OpenDevice() {
    if (!OpenSession(status_)) return false;
    QString name = choice_.device;
    if (name.isEmpty()) {
        const std::vector<ScanDevice> devices = Devices(&status_);
        // An empty list can mean a failed query or no device at all; the status tells them apart
        // and keeps the more exact error text.
        if (status_.kind == ScanStatus::Failed) return false;
        if (devices.empty()) {
            status_ = {ScanStatus::Failed, QStringLiteral("Сканер не найден")};
            return false;
        }
        name = devices.front().name;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status s = api_.Open(name.toUtf8().constData(), &handle);
    if (s != SANE_STATUS_GOOD) {
        qCDebug(lcScanner) << "cannot open" << name << ":" << ScanStatusText(s);
        // A broken link to SANE explains more than the status of the call, so its text, when there
        // is one, replaces the usual message.
        const QString lost = QString::fromStdString(api_.LinkFailure());
        status_ = {
            ScanStatus::Failed,
            !lost.isEmpty()
                ? lost
                : QStringLiteral("Не удалось открыть сканер %1 (%2)").arg(name, ScanStatusText(s))};
        return false;
    }
    handle_ = handle;
    qCDebug(lcScanner) << "opened" << name;
    ApplyChoice();
    return true;
}

// Each setter searches for its option again, because in SANE setting one option may change others
// or make them inactive. The source therefore goes first, then the mode and the resolution.
void Scanner::ApplyChoice() {
    // A setting the device no longer takes leaves its own in place.
    if (!choice_.source.isEmpty()) SetString(api_, handle_, SANE_NAME_SCAN_SOURCE, choice_.source);
    if (!choice_.mode.isEmpty()) SetString(api_, handle_, SANE_NAME_SCAN_MODE, choice_.mode);
    if (choice_.resolutionDpi > 0) SetResolution(api_, handle_, choice_.resolutionDpi);
    // Reads back what the device really uses, since the choice may be empty or refused. With no
    // source chosen, a device already set to "ADF" still counts as a feeder.
    const FoundOption source = FindOption(api_, handle_, SANE_NAME_SCAN_SOURCE);
    const QString current = source.descriptor ? GetString(api_, handle_, source) : QString();
    feeder_ = source.descriptor && IsFeederSource(current);
    qCDebug(lcScanner) << "asked for source" << choice_.source << "mode" << choice_.mode
                       << "resolution" << choice_.resolutionDpi << "dpi; source now" << current
                       << (feeder_ ? "(a feeder)" : "");
}

// After Cancel a device may report some other error, so cancelled_ takes precedence: an I/O error
// then still ends the run as Cancelled, without an error text.
void Scanner::Fail(SANE_Status status) {
    qCDebug(lcScanner) << "page" << pages_ + 1 << "failed:" << ScanStatusText(status)
                       << (cancelled_ ? "(cancelled)" : "");
    if (status == SANE_STATUS_CANCELLED || cancelled_)
        status_ = {ScanStatus::Cancelled, {}};
    else
        status_ = {ScanStatus::Failed, FailureText(status)};
}

QString Scanner::FailureText(SANE_Status status) const {
    const std::string lost = api_.LinkFailure();
    return lost.empty() ? ScanStatusText(status) : QString::fromStdString(lost);
}

ScanPageHandle Scanner::AcquireNext() {
    // status_ is not touched here, so LastStatus keeps giving the reason the run ended, however
    // often this is called.
    if (finished_) return nullptr;
    // Catches a Cancel made between pages, before another sheet is drawn in.
    if (cancelled_) {
        status_ = {ScanStatus::Cancelled, {}};
        finished_ = true;
        return nullptr;
    }
    // The first page is always attempted. A second needs both multi-image transfer and a feeder,
    // otherwise a flatbed would scan the same sheet again and again.
    if (pages_ > 0 && !(multi_ && feeder_)) {
        status_ = {ScanStatus::NoMore, {}};
        finished_ = true;
        return nullptr;
    }
    if (!handle_ && !OpenDevice()) {
        finished_ = true;
        return nullptr;
    }
    const bool read = ReadPage();
    auto page = std::make_unique<ScanPage>();
    page->sourceFormat = builder_.SourceFormat();
    page->sourceDepth = builder_.SourceDepth();
    // The builder gives up its image even after a failed read; page is then destroyed on return,
    // so the caller gets no partial page.
    page->image = builder_.TakeImage();
    if (!read) {
        finished_ = true;
        return nullptr;
    }
    ++pages_;
    status_ = {};
    return page;
}

// Reads one page, which may take several frames, as with devices that send red, green and blue
// separately. On false status_ already holds the reason.
bool Scanner::ReadPage() {
    PageBuilder& builder = builder_;
    qint64 pageBytes = 0;
    for (int frame = 0;; ++frame) {
        const SANE_Status started = api_.Start(handle_);
        // No documents is the normal end only before the first frame of a later page. On the very
        // first page it is a failure, reported as an empty feeder.
        if (started == SANE_STATUS_NO_DOCS && frame == 0 && pages_ > 0) {
            qCDebug(lcScanner) << "the feeder is empty after" << pages_ << "pages";
            status_ = {ScanStatus::NoMore, {}};  // the feeder has run empty
            return false;
        }
        if (started != SANE_STATUS_GOOD) {
            Fail(started);
            return false;
        }
        SANE_Parameters parameters{};
        // Asked after Start, because before it SANE gives only estimates.
        const SANE_Status asked = api_.GetParameters(handle_, &parameters);
        if (asked != SANE_STATUS_GOOD) {
            Fail(asked);
            return false;
        }
        qCDebug(lcScanner) << "page" << pages_ + 1 << "frame" << frame << "parameters: format"
                           << int(parameters.format) << "depth" << parameters.depth << "pixels"
                           << parameters.pixels_per_line << "lines" << parameters.lines
                           << "bytes per line" << parameters.bytes_per_line << "last"
                           << bool(parameters.last_frame);
        if (builder.TooLarge(parameters)) {
            qCDebug(lcScanner) << "page too large for the builder";
            status_ = {ScanStatus::Failed, kScanTooLargeText};
            return false;
        }
        if (!builder.BeginFrame(parameters)) {
            qCDebug(lcScanner) << "unknown frame format" << int(parameters.format) << "depth"
                               << parameters.depth;
            status_ = {ScanStatus::Failed,
                       QStringLiteral("Сканер передал изображение в неизвестном формате")};
            return false;
        }
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status read =
                api_.Read(handle_, builder.Room(kReadChunk), kReadChunk, &length);
            // End of data closes the frame, not the page; last_frame decides below whether another
            // Start follows.
            if (read == SANE_STATUS_EOF) break;
            if (read != SANE_STATUS_GOOD) {
                Fail(read);
                return false;
            }
            // Only the bytes received are committed, never more than the room asked for. A good
            // read may bring none.
            if (length > 0) builder.Commit(size_t(std::min(length, kReadChunk)));
            // Checked as the data arrives, because the announced height can be unknown (SANE gives
            // -1 lines) or wrong.
            if (builder.Overfull()) {
                qCDebug(lcScanner) << "more data than the parameters announced";
                status_ = {ScanStatus::Failed, kScanTooLargeText};
                return false;
            }
            // Adds the finished frames to the current one: after a frame of 1000 bytes, 500 bytes
            // into the second are reported as 1500.
            if (progress_) progress_(pages_ + 1, pageBytes + qint64(builder.FrameBytes()));
            // Tested right after the callback, which may have called Cancel, so no further read is
            // made.
            if (cancelled_) {
                qCDebug(lcScanner) << "page" << pages_ + 1 << "cancelled";
                status_ = {ScanStatus::Cancelled, {}};
                return false;
            }
        }
        pageBytes += qint64(builder.FrameBytes());
        builder.EndFrame();
        if (parameters.last_frame) {
            qCDebug(lcScanner) << "page" << pages_ + 1 << "read:" << pageBytes << "bytes";
            return true;
        }
    }
}

QVector<QRgb> Scanner::Palette(const ScanPage& page) {
    QVector<QRgb> palette;
    if (page.sourceFormat != SANE_FRAME_GRAY) return palette;
    // SANE's one-bit gray uses 0 for white and 1 for black, so white comes first.
    if (page.sourceDepth == 1) return {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int i = 0; i < 256; ++i) palette << qRgb(i, i, i);
    return palette;
}

void Scanner::Draw(const ScanPage& page, QImage& bitmap) {
    // The page is already 24-bit: the bitmap shares its pixels until either is changed.
    bitmap = page.image;
}

// Can be called repeatedly: the device part is skipped once handle_ is null. The session and
// choice_ are kept for the next run.
void Scanner::EndAcquisition() {
    if (handle_) {
        api_.Cancel(handle_);
        api_.Close(handle_);
        handle_ = nullptr;
        qCDebug(lcScanner) << "device closed after" << pages_ << "pages";
    }
    multi_ = false;
    finished_ = true;
    builder_.ForgetPages();
}

void Scanner::Cancel() {
    // Set before the device is told, so that whatever status the interrupted call returns, Fail
    // sees the cancellation. The handle stays open until EndAcquisition.
    cancelled_ = true;
    if (handle_) api_.Cancel(handle_);
}

/*
 * Runs SANE in a separate helper process and carries its calls there as messages over the helper's
 * standard input and output. Init, GetDevices and Open start the helper when none runs; requests
 * go through Call, which sends one message and waits for its one reply. A successful Start puts a
 * device into streaming, and Read then takes Data messages straight from the same pipe until
 * FrameEnd. Failures of the helper meet in Lose, which words the message in failure_, kills the
 * helper and empties devices_. A Device pointer is therefore looked up again with Find after
 * anything that waits.
 */
#include "helpersaneapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <cstring>

using scanpipe::Message;

namespace {

// How often a wait wakes to look at the helper and the window.
constexpr int kWaitSliceMs = 20;
// The longest wait for the helper process to start, in milliseconds; it does not cover SANE's own
// initialisation, which is waited for as a reply.
constexpr int kStartMs = 5000;
const QString kHelperName = QStringLiteral("hardness-scan");

}  // namespace

HelperSaneApi::HelperSaneApi(QString helperPath) : helperPath_(std::move(helperPath)) {}

HelperSaneApi::~HelperSaneApi() { Stop(); }

// The environment variable wins over the helper beside the program's own executable; set but
// empty, it counts as not set.
QString HelperSaneApi::DefaultHelperPath() {
    const QString named = qEnvironmentVariable("HARDNESS_SCAN_HELPER");
    if (!named.isEmpty()) return named;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kHelperName;
}

qint64 HelperSaneApi::HelperPid() const { return Running() ? process_->processId() : 0; }

bool HelperSaneApi::Running() const { return process_ && process_->state() == QProcess::Running; }

// False means that the request cannot go on, with the reason in status. The devices opened in an
// earlier helper are forgotten here, since their ids mean nothing to a new one.
bool HelperSaneApi::EnsureHelper(SANE_Status& status) {
    status = SANE_STATUS_GOOD;
    if (Running()) return true;
    Kill();
    failure_.clear();
    process_ = std::make_unique<QProcess>();
    process_->setProgram(helperPath_);
    // SANE's own messages (SANE_DEBUG_*) go where the program's go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QIODevice::ReadWrite);
    if (!process_->waitForStarted(kStartMs)) {
        // Without a process, Running() stays false and the next request tries to start the helper
        // again.
        process_.reset();
        failure_ = QStringLiteral("Не удалось запустить программу сканирования:\n%1")
                       .arg(QDir::toNativeSeparators(helperPath_))
                       .toStdString();
        status = SANE_STATUS_IO_ERROR;
        return false;
    }
    // After Init, a helper started in place of a lost one gets its SANE session here, so
    // GetDevices and Open work without another Init. Call does not come back to EnsureHelper, so
    // this cannot recurse.
    if (!sessionWanted_) return true;
    std::vector<uint8_t> reply;
    if (!Call(Message::Init, {}, Message::Status, reply)) {
        status = SANE_STATUS_IO_ERROR;
        return false;
    }
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t initialised = SANE_STATUS_IO_ERROR;
    if (!in.I32(initialised)) {
        status = SANE_STATUS_IO_ERROR;
        return Lose(Loss::Garbled);
    }
    status = SANE_Status(initialised);
    return status == SANE_STATUS_GOOD;
}

// Lets the helper close its devices and SANE; one that does not end within the grace is killed.
void HelperSaneApi::Stop() {
    if (Running()) {
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kStopGraceMs)) Kill();
    }
    process_.reset();
    devices_.clear();
}

// Ends the helper without letting it close anything. It leaves failure_ alone: Lose sets the text
// before coming here, while a cancel clears it.
void HelperSaneApi::Kill() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(kStopGraceMs);
    }
    process_.reset();
    devices_.clear();
}

// Returns false in every case, so that a failing step can end with "return Lose(...)". The message
// names the device looked up last, or just says "scanner" when no device is concerned.
bool HelperSaneApi::Lose(Loss loss) {
    const QString scanner = talkingTo_.isEmpty() ? QStringLiteral("Сканер")
                                                 : QStringLiteral("Сканер %1").arg(talkingTo_);
    QString text;
    switch (loss) {
        case Loss::Died:
            text = QStringLiteral("%1 недоступен: программа сканирования %2 завершилась")
                       .arg(scanner, kHelperName);
            break;
        case Loss::Silent:
            text = QStringLiteral("%1 не отвечает %2 с: программа сканирования %3 остановлена")
                       .arg(scanner)
                       .arg(silenceLimitMs_ / 1000.0)
                       .arg(kHelperName);
            break;
        case Loss::Garbled:
            text =
                QStringLiteral("%1 недоступен: программа сканирования %2 передала неверные данные")
                    .arg(scanner, kHelperName);
            break;
    }
    failure_ = text.toStdString();
    Kill();
    return false;
}

// Turns a handle into its open device, or nullptr when it is unknown or its helper is gone. It
// also notes the name for the message in Lose.
HelperSaneApi::Device* HelperSaneApi::Find(SANE_Handle handle) {
    const auto found = devices_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == devices_.end()) return nullptr;
    talkingTo_ = found->second.name;
    return &found->second;
}

// Waits until size bytes can be read, without taking them. limitMs bounds the silence, not the
// whole wait: with a limit of 5000, a helper that sends something every 4 seconds is waited for
// until the bytes are complete.
bool HelperSaneApi::WaitForBytes(qint64 size, int limitMs) {
    QElapsedTimer quiet;
    quiet.start();
    qint64 had = process_ ? process_->bytesAvailable() : 0;
    for (;;) {
        // The callback below may have cancelled, and a Send that fails there drops the process.
        if (!process_) return Lose(Loss::Died);
        const qint64 available = process_->bytesAvailable();
        // Looked at before the process state, so that what a helper wrote before it ended is still
        // delivered.
        if (available >= size) return true;
        if (available > had) {
            had = available;
            quiet.restart();
        }
        if (process_->state() != QProcess::Running) return Lose(Loss::Died);
        // Cancelled while a request is answered (a scanner warming up in sane_start): the helper
        // has its grace to answer, and is ended after it without a failure of its own.
        if (callCancelled_ && sinceCallCancel_.elapsed() >= kStopGraceMs) {
            failure_.clear();
            Kill();
            return false;
        }
        const qint64 left = limitMs - quiet.elapsed();
        if (left <= 0) return Lose(Loss::Silent);
        process_->waitForReadyRead(int(std::min<qint64>(left, kWaitSliceMs)));
        // Runs between slices, when the bytes are still short, so that the program can react and
        // call Cancel during a long request. It may change devices_ and process_, hence the fresh
        // checks on each round.
        if (whileWaiting_ && process_ && process_->bytesAvailable() < size) whileWaiting_();
    }
}

bool HelperSaneApi::Send(Message type, const scanpipe::Writer& body) {
    if (!Running()) return Lose(Loss::Died);
    const std::vector<uint8_t> message = body.Message(type);
    if (process_->write(reinterpret_cast<const char*>(message.data()), qint64(message.size())) !=
        qint64(message.size()))
        return Lose(Loss::Died);
    // The limit runs from here, but is looked at only after a slice in which nothing was written,
    // as when the helper has stopped reading its input.
    QElapsedTimer waited;
    waited.start();
    while (process_->bytesToWrite() > 0) {
        if (process_->waitForBytesWritten(kWaitSliceMs)) continue;
        if (process_->state() != QProcess::Running) return Lose(Loss::Died);
        if (waited.elapsed() >= silenceLimitMs_) return Lose(Loss::Silent);
    }
    return true;
}

// The header and the body are waited for separately, each with the full limit.
bool HelperSaneApi::ReadMessage(scanpipe::Header& header, std::vector<uint8_t>& body, int limitMs) {
    if (!WaitForBytes(sizeof header, limitMs)) return false;
    process_->read(reinterpret_cast<char*>(&header), sizeof header);
    // Checked before the resize, so that a garbled length cannot ask for a huge buffer.
    if (header.length > scanpipe::kMaxBody) return Lose(Loss::Garbled);
    body.resize(header.length);
    if (header.length == 0) return true;
    if (!WaitForBytes(header.length, limitMs)) return false;
    process_->read(reinterpret_cast<char*>(body.data()), header.length);
    return true;
}

bool HelperSaneApi::Call(Message type, const scanpipe::Writer& body, Message replyType,
                         std::vector<uint8_t>& reply) {
    // Frame data and replies share one pipe. With a frame still running, the next header would be
    // a Data message and be taken for a wrong reply, so every running frame is cancelled and read
    // to its end first.
    DrainAll();
    if (!Send(type, body)) return false;
    callCancelled_ = false;
    // Tells Cancel, when it is called from whileWaiting_, that a request is being answered.
    calling_ = true;
    scanpipe::Header header;
    const bool answered = ReadMessage(header, reply, silenceLimitMs_);
    calling_ = false;
    if (!answered) return false;
    // An unexpected reply means that the two sides are out of step, and later replies could not be
    // matched to their requests.
    if (header.type != uint32_t(replyType)) return Lose(Loss::Garbled);
    return true;
}

// The silence allowed for a frame. After a cancel it is what remains of the grace, and at least 1
// ms: were the grace 3000, 2000 ms after the cancel would leave 1000, and 3500 ms after it would
// leave 1.
int HelperSaneApi::Limit(const Device& device) const {
    if (!device.cancelSent) return silenceLimitMs_;
    return int(std::max<qint64>(1, kStopGraceMs - device.sinceCancel.elapsed()));
}

// Cancels the frame and discards the rest of it. Read stops giving GOOD at FrameEnd or when the
// helper is lost; either way the device no longer streams.
void HelperSaneApi::Drain(uintptr_t handle) {
    std::vector<SANE_Byte> dropped(64 * 1024);
    const auto key = reinterpret_cast<SANE_Handle>(handle);
    Cancel(key);
    SANE_Int length = 0;
    while (Read(key, dropped.data(), SANE_Int(dropped.size()), &length) == SANE_STATUS_GOOD) {
    }
}

void HelperSaneApi::DrainAll() {
    for (;;) {
        // The search starts anew each time because a drain can empty devices_. Each drain ends at
        // least one stream, so the loop ends.
        const auto streaming = std::find_if(devices_.begin(), devices_.end(),
                                            [](const auto& open) { return open.second.streaming; });
        if (streaming == devices_.end()) return;
        Drain(streaming->first);
    }
}

SANE_Status HelperSaneApi::Init() {
    sessionWanted_ = true;
    talkingTo_.clear();
    SANE_Status status = SANE_STATUS_GOOD;
    const bool started = Running();
    if (!EnsureHelper(status)) return status;
    if (!started) return status;  // a new helper has opened its session already
    std::vector<uint8_t> reply;
    if (!Call(Message::Init, {}, Message::Status, reply)) return SANE_STATUS_IO_ERROR;
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t result = SANE_STATUS_IO_ERROR;
    if (!in.I32(result)) Lose(Loss::Garbled);
    return SANE_Status(result);
}

// The helper closes its devices and SANE as its input closes; a program that is closing waits for
// that only as long as the grace.
void HelperSaneApi::Exit() {
    sessionWanted_ = false;
    Stop();
}

// The list points into deviceStrings_, deviceList_ and devicePointers_, so it holds only until the
// next call that refills them.
SANE_Status HelperSaneApi::GetDevices(const SANE_Device*** devices) {
    *devices = nullptr;
    talkingTo_.clear();
    SANE_Status status = SANE_STATUS_GOOD;
    if (!EnsureHelper(status)) return status;
    std::vector<uint8_t> reply;
    if (!Call(Message::GetDevices, {}, Message::Devices, reply)) return SANE_STATUS_IO_ERROR;
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t result = 0;
    uint32_t count = 0;
    // The count is bounded before it sizes the vectors.
    if (!in.I32(result) || !in.U32(count) || count > scanpipe::kMaxListItems) {
        Lose(Loss::Garbled);
        return SANE_STATUS_IO_ERROR;
    }
    // Four strings for each device, in the order of SANE_Device's fields: device 1 uses strings 4
    // to 7. All are read before any c_str() is taken, because filling a string could move its
    // text.
    deviceStrings_.assign(size_t(count) * 4, {});
    for (std::string& s : deviceStrings_)
        if (!in.String(s)) {
            Lose(Loss::Garbled);
            return SANE_STATUS_IO_ERROR;
        }
    deviceList_.assign(count, {});
    devicePointers_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        deviceList_[i] = {deviceStrings_[4 * i].c_str(), deviceStrings_[4 * i + 1].c_str(),
                          deviceStrings_[4 * i + 2].c_str(), deviceStrings_[4 * i + 3].c_str()};
        devicePointers_.push_back(&deviceList_[i]);
    }
    // SANE's device list ends with a null pointer; with no devices this is its only entry.
    devicePointers_.push_back(nullptr);
    *devices = devicePointers_.data();
    return SANE_Status(result);
}

SANE_Status HelperSaneApi::Open(const char* name, SANE_Handle* handle) {
    *handle = nullptr;
    talkingTo_ = QString::fromUtf8(name);
    SANE_Status status = SANE_STATUS_GOOD;
    if (!EnsureHelper(status)) return status;
    talkingTo_ = QString::fromUtf8(name);
    scanpipe::Writer body;
    body.String(name);
    std::vector<uint8_t> reply;
    if (!Call(Message::Open, body, Message::Opened, reply)) return SANE_STATUS_IO_ERROR;
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t result = 0;
    uint32_t id = 0;
    if (!in.I32(result) || !in.U32(id)) {
        Lose(Loss::Garbled);
        return SANE_STATUS_IO_ERROR;
    }
    if (result != SANE_STATUS_GOOD) return SANE_Status(result);
    // The caller's handle is a number of this class, separate from the helper's id. It keeps
    // counting when the helper is replaced, so an old handle is not found instead of meaning a new
    // device.
    const uintptr_t key = nextHandle_++;
    Device& device = devices_[key];
    device.id = id;
    device.name = talkingTo_;
    *handle = reinterpret_cast<SANE_Handle>(key);
    return SANE_STATUS_GOOD;
}

void HelperSaneApi::Close(SANE_Handle handle) {
    Device* device = Find(handle);
    if (!device) return;
    if (device->streaming) Drain(reinterpret_cast<uintptr_t>(handle));
    // The drain may have lost the helper and with it the device.
    device = Find(handle);
    if (device && Running()) {
        scanpipe::Writer body;
        body.U32(device->id);
        std::vector<uint8_t> reply;
        Call(Message::Close, body, Message::Status, reply);
    }
    devices_.erase(reinterpret_cast<uintptr_t>(handle));
    // After a cancel the helper ends once its last device is closed; other open devices keep it
    // running until then.
    if (stopAfterClose_ && devices_.empty()) {
        stopAfterClose_ = false;
        Stop();
    }
}

// Descriptors are asked for once and kept. A null entry records that the helper has no such
// option, which saves asking again.
const SANE_Option_Descriptor* HelperSaneApi::OptionDescriptor(SANE_Handle handle, SANE_Int option) {
    Device* device = Find(handle);
    if (!device || option < 0) return nullptr;
    const auto cached = device->descriptors.find(option);
    if (cached != device->descriptors.end())
        return cached->second ? &cached->second->sane : nullptr;
    scanpipe::Writer body;
    body.U32(device->id).I32(option);
    std::vector<uint8_t> reply;
    if (!Call(Message::OptionDescriptor, body, Message::Descriptor, reply)) return nullptr;
    scanpipe::Reader in(reply.data(), reply.size());
    uint32_t present = 0;
    auto descriptor = std::make_unique<scanpipe::Descriptor>();
    if (!in.U32(present) || (present && !scanpipe::ReadDescriptor(in, *descriptor))) {
        Lose(Loss::Garbled);
        return nullptr;
    }
    // The wait in Call runs whileWaiting_, so the earlier pointer may be stale.
    device = Find(handle);
    if (!device) return nullptr;
    if (!present) descriptor.reset();
    auto& kept = device->descriptors[option];
    // The map holds pointers to the descriptors, so the address returned stays good while other
    // options are added.
    kept = std::move(descriptor);
    return kept ? &kept->sane : nullptr;
}

SANE_Status HelperSaneApi::ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                         void* value, SANE_Int* info) {
    if (info) *info = 0;
    const SANE_Option_Descriptor* descriptor = OptionDescriptor(handle, option);
    Device* device = Find(handle);
    // An unknown handle is the caller's mistake, INVAL; a handle that vanished with a failed
    // helper is an I/O error.
    if (!device) return Running() || failure_.empty() ? SANE_STATUS_INVAL : SANE_STATUS_IO_ERROR;
    if (!descriptor) return SANE_STATUS_INVAL;
    // The buffer at value must hold the descriptor's full size, as SANE asks. Without a value no
    // bytes are sent.
    const uint32_t size = value ? uint32_t(descriptor->size) : 0;
    scanpipe::Writer body;
    body.U32(device->id).I32(option).I32(action).U32(size).Bytes(value, size);
    // A value set may change the other options: they are asked for afresh, the old descriptors
    // kept for pointers still held.
    if (action != SANE_ACTION_GET_VALUE) {
        for (auto& [index, kept] : device->descriptors)
            if (kept) device->retired.push_back(std::move(kept));
        device->descriptors.clear();
    }
    std::vector<uint8_t> reply;
    if (!Call(Message::ControlOption, body, Message::Controlled, reply))
        return SANE_STATUS_IO_ERROR;
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t result = 0, changed = 0;
    uint32_t returned = 0;
    // No more may come back than was sent: for a 4-byte option a reply of 8 bytes is refused
    // before it could run over the caller's buffer.
    if (!in.I32(result) || !in.I32(changed) || !in.U32(returned) || returned > size ||
        !in.Bytes(value, returned)) {
        Lose(Loss::Garbled);
        return SANE_STATUS_IO_ERROR;
    }
    if (info) *info = changed;
    return SANE_Status(result);
}

SANE_Status HelperSaneApi::Start(SANE_Handle handle) {
    Device* device = Find(handle);
    if (!device) return Running() || failure_.empty() ? SANE_STATUS_INVAL : SANE_STATUS_IO_ERROR;
    scanpipe::Writer body;
    body.U32(device->id);
    std::vector<uint8_t> reply;
    if (!Call(Message::Start, body, Message::Started, reply)) return SANE_STATUS_IO_ERROR;
    device = Find(handle);
    if (!device) return SANE_STATUS_IO_ERROR;
    scanpipe::Reader in(reply.data(), reply.size());
    int32_t result = 0;
    // The frame's parameters come only with a good status; GetParameters later answers from this
    // copy without asking the helper.
    if (!in.I32(result) ||
        (result == SANE_STATUS_GOOD && !scanpipe::ReadParameters(in, device->parameters))) {
        Lose(Loss::Garbled);
        return SANE_STATUS_IO_ERROR;
    }
    if (result != SANE_STATUS_GOOD) return SANE_Status(result);
    device->streaming = true;
    device->cancelSent = false;
    frameCancelled_ = false;
    // The next bytes in the pipe are a message header.
    device->dataLeft = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status HelperSaneApi::GetParameters(SANE_Handle handle, SANE_Parameters* parameters) {
    Device* device = Find(handle);
    if (!device) return SANE_STATUS_INVAL;
    *parameters = device->parameters;
    return SANE_STATUS_GOOD;
}

// Gives whatever part of the frame has arrived, up to maxLength. A Data message of 5000 bytes read
// with a maxLength of 2000 comes as 2000, 2000 and 1000 when all of it is there; dataLeft carries
// the rest between calls.
SANE_Status HelperSaneApi::Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                                SANE_Int* length) {
    *length = 0;
    Device* device = Find(handle);
    // frameCancelled_ belongs to the whole object because the device's own cancelSent is gone once
    // the helper has been killed.
    if (!device) return frameCancelled_ ? SANE_STATUS_CANCELLED : SANE_STATUS_IO_ERROR;
    if (!device->streaming) return device->cancelSent ? SANE_STATUS_CANCELLED : SANE_STATUS_EOF;
    // A helper that does not end a cancelled frame within the grace is ended: that is a cancel,
    // not a failure.
    const auto lost = [this] {
        if (!frameCancelled_) return SANE_STATUS_IO_ERROR;
        failure_.clear();
        return SANE_STATUS_CANCELLED;
    };
    for (;;) {
        if (device->dataLeft > 0) {
            if (!WaitForBytes(1, Limit(*device))) return lost();
            const qint64 take = std::min<qint64>(
                {qint64(device->dataLeft), qint64(maxLength), process_->bytesAvailable()});
            process_->read(reinterpret_cast<char*>(data), take);
            device->dataLeft -= uint32_t(take);
            *length = SANE_Int(take);
            return SANE_STATUS_GOOD;
        }
        scanpipe::Header header;
        if (!WaitForBytes(sizeof header, Limit(*device))) return lost();
        process_->read(reinterpret_cast<char*>(&header), sizeof header);
        if (header.type == uint32_t(Message::Data) && header.length <= scanpipe::kMaxData) {
            device->dataLeft = header.length;
            continue;
        }
        std::vector<uint8_t> body(sizeof(int32_t));
        int32_t status = SANE_STATUS_IO_ERROR;
        if (header.type != uint32_t(Message::FrameEnd) || header.length != sizeof status) {
            Lose(Loss::Garbled);
            return lost();
        }
        if (!WaitForBytes(sizeof status, Limit(*device))) return lost();
        process_->read(reinterpret_cast<char*>(&status), sizeof status);
        device->streaming = false;
        // GOOD from Read means that data was delivered, so a frame that ended well is reported as
        // EOF.
        return status == SANE_STATUS_GOOD ? SANE_STATUS_EOF : SANE_Status(status);
    }
}

// Only sends the request and does not wait. A running frame still has to be read to its end by
// Read or Drain, and a cancelled request still gets its reply in Call.
void HelperSaneApi::Cancel(SANE_Handle handle) {
    Device* device = Find(handle);
    if (!device || !Running()) return;
    if (device->streaming) {
        // One cancel is enough for a frame; Drain may come here after the caller has already
        // cancelled.
        if (device->cancelSent) return;
        device->cancelSent = true;
        device->sinceCancel.start();
        frameCancelled_ = true;
        // The backend was stopped in the middle of a frame: its helper is not used again.
        stopAfterClose_ = true;
    } else if (calling_) {
        // WaitForBytes watches this and gives the pending request the grace from now on.
        callCancelled_ = true;
        sinceCallCancel_.start();
        stopAfterClose_ = true;
    }
    scanpipe::Writer body;
    body.U32(device->id);
    Send(Message::Cancel, body);
}

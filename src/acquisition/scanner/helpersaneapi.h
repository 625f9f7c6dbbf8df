#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "saneapi.h"
#include "scanprotocol.h"

class QProcess;

// SANE as the program reaches it: every call is carried out by the scanner helper, hardness-scan,
// a process of ours started with the first call that needs it (see scanprotocol.h for the pipe).
// A frame's bytes stream from the helper after Start; Read hands them over as they come.
//
// A helper that dies, or sends nothing for SilenceLimitMs while an answer is awaited, is ended;
// the call fails with SANE_STATUS_IO_ERROR and LinkFailure names the scanner. A Cancel during a
// frame asks the helper to stop; a helper that has not ended the frame within kStopGraceMs is
// killed, and one whose frame was cancelled is ended when its device closes, so that a backend
// stopped in the middle of a frame leaves nothing behind. The next call starts a new helper (and
// opens its SANE session again when one was open).
class HelperSaneApi : public SaneApi {
  public:
    // A real scanner may warm its lamp up or wait on a slow network for tens of seconds before
    // its first line.
    static constexpr int kDefaultSilenceLimitMs = 60000;
    static constexpr int kStopGraceMs = 1000;

    explicit HelperSaneApi(QString helperPath = DefaultHelperPath());
    ~HelperSaneApi() override;
    HelperSaneApi(const HelperSaneApi&) = delete;
    HelperSaneApi& operator=(const HelperSaneApi&) = delete;

    // hardness-scan beside the program, or the file HARDNESS_SCAN_HELPER names.
    static QString DefaultHelperPath();

    void SetSilenceLimitMs(int limitMs) { silenceLimitMs_ = limitMs; }
    int SilenceLimitMs() const { return silenceLimitMs_; }
    // Called every few tens of milliseconds while an answer is awaited (to keep a window alive).
    void SetWhileWaiting(std::function<void()> hook) { whileWaiting_ = std::move(hook); }
    // The helper's process id; 0 when none runs.
    qint64 HelperPid() const;

    SANE_Status Init() override;
    void Exit() override;
    SANE_Status GetDevices(const SANE_Device*** devices) override;
    SANE_Status Open(const char* name, SANE_Handle* handle) override;
    void Close(SANE_Handle handle) override;
    const SANE_Option_Descriptor* OptionDescriptor(SANE_Handle handle, SANE_Int option) override;
    SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                              SANE_Int* info) override;
    SANE_Status Start(SANE_Handle handle) override;
    SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) override;
    SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                     SANE_Int* length) override;
    void Cancel(SANE_Handle handle) override;
    std::string LinkFailure() const override { return failure_; }

  private:
    enum class Loss { Died, Silent, Garbled };
    // A device opened in the helper running now.
    struct Device {
        uint32_t id = 0;  // the helper's
        QString name;
        std::map<SANE_Int, std::unique_ptr<scanpipe::Descriptor>> descriptors;  // null: none
        std::vector<std::unique_ptr<scanpipe::Descriptor>> retired;  // kept until the close
        SANE_Parameters parameters{};
        bool streaming = false;
        bool cancelSent = false;
        QElapsedTimer sinceCancel;
        uint32_t dataLeft = 0;  // bytes of the Data message being read
    };

    bool Running() const;
    bool EnsureHelper(SANE_Status& status);
    void Stop();
    void Kill();
    bool Lose(Loss loss);
    Device* Find(SANE_Handle handle);
    // Waits until `size` bytes can be read, for at most limitMs of silence.
    bool WaitForBytes(qint64 size, int limitMs);
    bool Send(scanpipe::Message type, const scanpipe::Writer& body);
    bool ReadMessage(scanpipe::Header& header, std::vector<uint8_t>& body, int limitMs);
    // A request and its reply of the type expected.
    bool Call(scanpipe::Message type, const scanpipe::Writer& body, scanpipe::Message replyType,
              std::vector<uint8_t>& reply);
    // Ends a frame still streaming: cancels it and drops its bytes.
    void Drain(uintptr_t handle);
    void DrainAll();
    int Limit(const Device& device) const;

    QString helperPath_;
    int silenceLimitMs_ = kDefaultSilenceLimitMs;
    std::function<void()> whileWaiting_;
    std::unique_ptr<QProcess> process_;
    bool sessionWanted_ = false;
    bool stopAfterClose_ = false;
    bool frameCancelled_ = false;  // the last frame started was cancelled while it streamed
    bool calling_ = false;         // a reply is awaited
    bool callCancelled_ = false;
    QElapsedTimer sinceCallCancel_;
    std::string failure_;
    QString talkingTo_;  // the device of the call under way, for the failure's text
    std::map<uintptr_t, Device> devices_;
    uintptr_t nextHandle_ = 1;
    // The last device list.
    std::vector<std::string> deviceStrings_;
    std::vector<SANE_Device> deviceList_;
    std::vector<const SANE_Device*> devicePointers_;
};

#pragma once

#include <sane/sane.h>

#include <QImage>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "pagebuilder.h"

class SaneApi;

// What the scanner layer did over SANE: the session and the devices opened, the settings applied,
// the parameters and bytes of every page read, and the errors. Quiet below warnings unless
// enabled: QT_LOGGING_RULES="hardness.scanner.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcScanner)

// A device as SANE lists it.
struct ScanDevice {
    QString name;  // SANE's device name, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
};

// The settings of a device the operator can choose between.
struct ScanDeviceOptions {
    QStringList sources;  // empty when the device has no source option
    QString source;       // the device's current source
    QStringList modes;
    QString mode;
    std::vector<int> resolutionsDpi;  // empty when the device has no resolution option
    int resolutionDpi = 0;
};

// What the next runs use. An empty field keeps the device's own setting; an empty device means
// the first device SANE finds.
struct ScanChoice {
    QString device;
    QString source;
    QString mode;
    int resolutionDpi = 0;
};

// How the last call ended.
struct ScanStatus {
    enum Kind { Ok, NoMore, Cancelled, Failed };
    Kind kind = Ok;
    QString text;  // Russian, for Failed
};

// One acquired page, converted to 24 bits; released by the run (Free) or when the handle goes.
struct ScanPage {
    QImage image;  // 24-bit colour in Format_RGB32 words
    SANE_Frame sourceFormat = SANE_FRAME_RGB;
    int sourceDepth = 8;
};
using ScanPageHandle = std::unique_ptr<ScanPage>;

// The Russian text for a SANE status.
QString ScanStatusText(SANE_Status status);

// Whether a source name is an automatic document feeder ("ADF", "Automatic Document Feeder",
// "ADF Duplex", ...).
bool IsFeederSource(const QString& source);

// The scanner layer over SANE. It plays the roles a TWAIN library plays for an acquisition run:
// multi-image transfer on and off, the next image, its palette, height and width, drawing it into
// a bitmap of our own, freeing it, ending the acquisition; the source selection is the device list,
// their options and the remembered choice (the dialog itself is a window of its own).
//
// The SANE session is opened by the first call that needs it and closed when the scanner goes.
// All calls are made on one thread; Cancel may be called from a progress callback.
class Scanner {
  public:
    explicit Scanner(SaneApi& api);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // The devices SANE finds (an empty list and a Failed status when the session cannot open).
    std::vector<ScanDevice> Devices(ScanStatus* status = nullptr);
    // The source, mode and resolution settings of a device, opened for the question and closed.
    bool QueryOptions(const QString& device, ScanDeviceOptions& options,
                      ScanStatus* status = nullptr);

    void SetChoice(const ScanChoice& choice) { choice_ = choice; }
    const ScanChoice& Choice() const { return choice_; }

    // Called while a page arrives: the page number (1-based within the run) and its bytes so far.
    void SetProgress(std::function<void(int page, qint64 bytes)> progress) {
        progress_ = std::move(progress);
    }
    const std::function<void(int page, qint64 bytes)>& Progress() const { return progress_; }

    // Multi-image transfer: when on and the chosen source is a feeder, pages go on until the
    // feeder is empty; otherwise a run gives one page. Switching it on begins a run.
    void SetMultiTransfer(bool on);
    // The next page, or null when there is none: see LastStatus for why.
    ScanPageHandle AcquireNext();
    const ScanStatus& LastStatus() const { return status_; }
    static QVector<QRgb> Palette(const ScanPage& page);  // grays for a gray page, empty for colour
    static int Height(const ScanPage& page) { return page.image.height(); }
    static int Width(const ScanPage& page) { return page.image.width(); }
    // Puts the whole page into the bitmap at its origin; the bitmap becomes 24-bit colour of the
    // page's size (it shares the page's pixels until either is changed).
    static void Draw(const ScanPage& page, QImage& bitmap);
    static void Free(ScanPageHandle& page) { page.reset(); }
    // Ends the run: any scan under way is cancelled and the device is closed.
    void EndAcquisition();

    // Stops the scan under way (sane_cancel); the page being read is dropped and the run ends.
    void Cancel();
    // Whether Cancel was called in this run.
    bool CancelRequested() const { return cancelled_; }
    bool Busy() const { return handle_ != nullptr; }

  private:
    bool OpenSession(ScanStatus& status);
    bool OpenDevice();
    void ApplyChoice();
    bool ReadPage();
    void Fail(SANE_Status status);
    // The status's text, or why SANE could not be reached.
    QString FailureText(SANE_Status status) const;

    SaneApi& api_;
    bool sessionOpen_ = false;
    ScanChoice choice_;
    std::function<void(int, qint64)> progress_;
    SANE_Handle handle_ = nullptr;
    bool multi_ = false;
    bool feeder_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    int pages_ = 0;
    ScanStatus status_;
    PageBuilder builder_;  // kept between pages: its receive buffer is reused
};

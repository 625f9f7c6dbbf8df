#pragma once

#include <QDialog>
#include <array>

#include "capsave.h"

class QCheckBox;
class QPushButton;
class QSlider;
class Prompter;
class CaptureEngine;

// "Настройки камеры": the picture settings of the capture window's device, one row of slider,
// "По умолчанию" and "Авто" per setting, and the two mirror switches kept in Config/Capture.stp.
class TfrmVideoQuality : public QDialog {
    Q_OBJECT
  public:
    // Runs FormCreate: reads (or creates) Capture.stp and applies the mirror switches to the
    // engine at once.
    TfrmVideoQuality(CaptureEngine& engine, const QString& appFolder, Prompter& prompter,
                     QWidget* parent = nullptr);

    struct Row {
        QSlider* slider = nullptr;
        QCheckBox* check = nullptr;
        QPushButton* button = nullptr;
    };
    // Slot i: video quality setting i; slot i + 9: camera control i (16 slots).
    std::array<Row, 16> Slots{};

    QSlider *tbrExposure, *tbrGain, *tbrGamma, *tbrBrightness, *tbrContrast, *tbrHue,
        *tbrSaturation, *tbrSharpness, *tbrWhiteBalance, *tbrFocus;
    QCheckBox *chkExposure, *chkGain, *chkGamma, *chkBrightness, *chkContrast, *chkHue,
        *chkSaturation, *chkSharpness, *chkWhiteBalance, *chkFocus;
    QPushButton *btnExposure, *btnGain, *btnGamma, *btnBrightness, *btnContrast, *btnHue,
        *btnSaturation, *btnSharpness, *btnWhiteBalance, *btnFocus;
    QCheckBox* FlipVert;
    QCheckBox* FlipHor;
    QPushButton* btnClose;
    ::CapSave CapSave;

    // Fills every row from the device (FormShow); sends nothing to the device.
    void FillRows();

  protected:
    void showEvent(QShowEvent* event) override;

  public slots:
    void done(int result) override;

  private:
    void FormCreate();
    void FormClose();
    void FillRow(bool control, int index, QSlider* slider, QCheckBox* check, QPushButton* button);
    void OnSetValue(bool control, QObject* sender);
    void OnSetDefault(bool control, QObject* sender);
    // The row of the slider, box or button that sent a change; null while the rows are being
    // filled or for a row the device does not have.
    const Row* RowOf(bool control, QObject* sender) const;
    void FlipVertClick();
    void FlipHorClick();
    void WriteRecord();

    CaptureEngine& engine_;
    Prompter& prompter_;
    bool updating_ = false;
};

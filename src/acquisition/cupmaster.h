#pragma once

#include <QColor>
#include <QDialog>
#include <functional>
#include <optional>

#include "captureengine.h"
#include "pelorixexports.h"
#include "videodevice.h"
#include "videograbber.h"

class DynamicLibrary;
class FileChooser;
class Prompter;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TfrmVideoQuality;

// The capture window: live video of a camera, the mark, the crop border, and single frames saved
// as image files that go straight into the main window's image list. The camera itself, its
// overlays and the taking of frames are the capture engine's (Engine); the window shows the video
// in its view (VideoGrabber1), keeps the controls and saves the frames the engine takes.
class TCupMaster : public QDialog {
    Q_OBJECT
  public:
    struct Services {
        Prompter& prompter;
        FileChooser& fileChooser;
        // The colour dialog: the chosen colour, or nothing when cancelled. Empty: QColorDialog.
        std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
    };

    // What the main window hands in at every opening and takes back afterwards.
    struct Context {
        QString settingsPath;     // Config/Capture.cfg
        QString captureFilePath;  // folder, base name and extension of saved frames
        int captureFileType = 2;  // 1 BMP, 2 JPEG
        DynamicLibrary* stageLibrary = nullptr;
        bool stageReady = false;
        std::function<void(const QString&)> addImageFile;  // the main window's AddImageFile
    };

    TCupMaster(Services services, VideoDeviceList devices, QWidget* parent = nullptr);
    ~TCupMaster() override;

    // Hands the context in, shows the stage group, enables the stage button only when the stage
    // module is ready, runs the window modally and hands path and type back.
    void Execute(Context& context);
    // The same without running it modally (tests and the benchmark show it themselves).
    void Prepare(const Context& context);

    // State besides the controls.
    QString SettingsPath;
    QString CaptureFilePath;
    int CaptureFileType = 2;
    int FrameCounter = 0;
    float ViewZoom = 100.0f;
    float SaveScale = 100.0f;
    DynamicLibrary* StageLibrary = nullptr;
    std::function<void(const QString&)> AddImageFile;
    TfrmVideoQuality* PictureControls = nullptr;  // shown by DeviceBtn

    // The mark's template: frame-pixel rectangle, pen colour and width.
    QRect ShapeRect{0, 0, 60, 60};
    QColor ShapeColour = Qt::red;
    int ShapePenWidth = 1;

    // Controls.
    QComboBox* DeviceBox;
    QComboBox* VideoSizeBox;
    QComboBox* CrossBox;
    QComboBox* VideoStandBox;
    QPushButton* DeviceBtn;
    QComboBox* ComboView;
    QComboBox* ComboSave;
    QCheckBox* CheckCrop;
    QSpinBox* CropW;
    QPushButton* CupButton;
    QLabel* FileLabel;
    QPushButton* FileButton;
    QCheckBox* CheckAutoNum;
    QCheckBox* CheckBox;
    QLabel* ShapeColor;
    QSpinBox* SpinMark;
    QGroupBox* StPanel;
    QPushButton* ButtonStage;
    QScrollArea* ScrollVideo;
    // The camera; its captureTimeoutMs and markOffDelayMs time the frames saved here.
    CaptureEngine* Engine;
    VideoGrabber* VideoGrabber1;  // the video view of Engine
    QMenu* VideoMenu;
    QAction* MenuDevSetup;
    QAction* MenuStreamSetup;
    QAction* CrossDialog;

    // Whether a capture is waiting for its frame.
    bool CapturePending() const { return Engine->TakingFrame(); }

    void CupButtonClick();
    void FileButtonClick();
    void ButtonStageClick();
    // The stage module's StopWizard, looked up by name; nullptr when it has none.
    StopWizardFn ResolveStopWizard() const;
    void ShapeColorMouseDown();
    void DeviceBtnClick();
    void MenuDevSetupClick();
    void MenuStreamSetupClick();
    void CrossDialogClick();
    void CenterVideo();
    void UpdateMark();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public slots:
    void done(int result) override;

  private:
    void BuildControls();
    void FormShow();
    void FormClose();
    void ShowFileName();
    void CentreMark();
    void SetViewPosition(int position);
    void ComboViewChange(int position);
    void ComboSaveChange(int position);
    void CheckBoxClick();
    void SpinMarkChange(int value);
    void DeviceBoxChange(int position);
    void VideoSizeBoxChange(int position);
    void CrossBoxChange(int position);
    void VideoStandBoxChange(int position);
    void EngineVideoDeviceSelected();
    void EngineFrameTaken(const QImage& frame);
    void EngineFrameNotTaken();
    void SetCaptureControlsEnabled(bool enabled);
    void RestartVideo(const std::function<void()>& change);

    Services services_;
    bool filling_ = false;  // lists being filled from the engine: no handler runs
    QWidget* videoHolder_;
};

#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <QColor>
#include <functional>
#include <memory>
#include <optional>

#include "autooutline.h"
#include "groopcompare.h"
#include "loadtables.h"
#include "mousetools.h"
#include "rulersettings.h"
#include "stagebinding.h"
#include "videodevice.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class DataPage;
class ScanAcquisition;
class FileChooser;
class GroupsPage;
class ImageCanvas;
class ImageZoom;
class THelpForm;
class Prompter;
class TAboutDlgH;
class TCupMaster;
class TfrmVideoQuality;
class TAddStrDialog;
class TFormGroop;
class TKalibWin;
class TKalkMastDialog;
class TMstDialog;
class TSetDialog;
class TSetScaleFormH;
class TSetRaportDialog;
class QUrl;

// Where image placement in the scroll box comes out: the image's top-left inside the client area
// and the scroll positions.
struct ImagePlacement {
    int left = 0;
    int top = 0;
    int horizontalScroll = 0;
    int verticalScroll = 0;
};
// A smaller image is centred; a larger one stays at the edge, scrolled to its middle.
ImagePlacement PlaceImage(QSize image, QSize client);

// The program's main window: it owns the measurement state shared by every other window.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        Prompter& prompter;
        FileChooser& fileChooser;
        std::function<void(int)> progress;  // the splash progress bar; may be empty
        // The colour dialog: the chosen colour, or nothing when cancelled. Empty: QColorDialog.
        std::function<std::optional<QColor>(const QColor& initial)> chooseColour = {};
        // The capture devices of the camera window. Empty: this machine's devices.
        std::function<VideoDeviceList()> videoDevices = {};
    };

    // Builds the window and runs FormCreate. appFolder ends with '/'.
    TMainForm(const QString& appFolder, Services services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Tool modes: -1 pointer, 0 line measure, 1..5 the indentation methods.
    void SelectTool(int toolMode);

    void ShowImageFile(const QString& path);
    void AddImageFile(const QString& path);

    // Shared state (read and written by the other windows through the main window).
    QString AppFolder;
    QString LoadTablePath;
    QString ScaleTablePath;
    QString RulerSettingsPath;
    QString SettingsPath;
    QString ImageFolder;
    QString CaptureFilePath;
    int CaptureFileType = 2;
    QString ScanFilePath;
    int ScanCounter = 0;
    int ScanFileType = 2;
    int ToolMode = -1;
    double CurrentLoad = 0.0;
    float ScaleFactor = 1.0f;
    // The mouse tools of the image; their mode follows ToolMode.
    MouseTools Tools;
    ::LoadTable LoadTable;
    ::ScaleTable ScaleTable;
    ::RulerSettings RulerSettings;
    QStringList ImagePathList;
    QImage WorkBitmap;
    StageBinding Stage;
    GroopCompare Groops;

    // Main toolbar.
    QToolBar* MainToolBar;
    QToolButton* VideoSource;
    QToolButton* ScanerBnt;
    QMenu* PopupScan;
    QAction* TwainSetupItem;
    QAction* SaveScanAsItem;
    QAction* AutoNumberItem;
    QToolButton* AddButton;
    QToolButton* RemButton;
    QToolButton* RemAllButton;
    QToolButton* PointButton;
    QToolButton* LineButton;
    QToolButton* HVButton;
    QToolButton* HtrButton;
    QToolButton* HromButton;
    QToolButton* HbclButton;
    QToolButton* HBButton;
    QToolButton* TestProc;
    QToolButton* InformBtn;
    QComboBox* MastList;
    QComboBox* PList;
    QComboBox* ComboBoxBr;
    QToolButton* SetLoading;
    QToolButton* About;
    QToolButton* ExitBtn;

    // Pages.
    QTabWidget* PageControl;
    QSplitter* MeasureSplitter;
    QListWidget* ListImage;
    QScrollArea* ScrollBox;
    ImageCanvas* Image;
    // Zoom of the image, its strip above the scroll box and the loupe.
    ImageZoom* Zoom;
    // The help window (F1).
    THelpForm* HelpForm;
    QMenu* ScaleMenu;
    QActionGroup* RulerModeGroup;
    QAction* NoRulerItem;
    QAction* SegmentItem;
    QAction* CrossItem;
    QAction* GridItem;
    QAction* RulerColorItem;
    QAction* DivisionItem;
    ::DataPage* DataPage;
    ::GroupsPage* GroupsPage;
    TAboutDlgH* AboutDlg;
    TAddStrDialog* AddStrDialog;
    TMstDialog* MstDialog;
    TKalibWin* KalibWin;
    TKalkMastDialog* KalkMastDialog;
    TFormGroop* FormGroop;
    TSetScaleFormH* SetScaleForm;
    TSetDialog* SetDialog;
    TSetRaportDialog* SetRaportDialog;
    // Automatic outlines: "Авто" makes one click of the square-pyramid or Brinell tool find the
    // indentation (a double click does so without it); "Принять" on the status line (or Enter)
    // hands the pending outline to the tool's computation, Esc discards it.
    QToolButton* AutoButton = nullptr;
    QPushButton* AcceptAutoButton = nullptr;
    AutoOutline Auto;

    // Opens a saved report with the desktop's word processor; false when nothing opened it.
    std::function<bool(const QUrl&)> OpenReport;
    TCupMaster* CupMaster;
    TfrmVideoQuality* FrmVideoQuality;
    // The scanner: its SANE session, source selection and acquisition runs.
    std::unique_ptr<ScanAcquisition> Scanning;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar();
    void BuildMeasurePage();
    void FormCreate();
    void FormClose();
    void ReadRulerSettings();
    void TickRulerMode();
    void WriteTables();
    // Tells the operator of a table file that could not be read or was damaged; true when the file
    // is to be left as it is until the operator edits the tables, so that what it still holds is
    // not overwritten by what could be made of it.
    bool ReportTableRead(const QString& path, const TableFileRead& read, bool loads);
    void SetProgress(int value);
    void FormResize();
    void CentreImage();
    // Sizes the scroll box's holder to the image control (at its zoom) and centres a smaller one.
    void PlaceImageInHolder();
    // Ctrl+O, Ctrl+W, Ctrl+1..7 for the tools, F1; tool-tips show the keys.
    void InstallShortcuts();
    // Draws the scale ruler over the freshly shown image.
    void DrawRulerOverlay();
    // Takes an image that cannot be read out of the list.
    void DropImageEntry(const QString& path);
    // Shows the image selected in the list again (a ruler or scale change).
    void ShowSelectedImage();
    void WriteRulerSettings();
    void RulerModeClick(int mode);
    void RulerColorClick();
    void DivisionClick();

    void ImageMouseDown(QPoint at, Qt::MouseButton button);
    void ImageMouseMove(QPoint at);
    void ImageMouseUp(QPoint at, Qt::MouseButton button);
    // Carries out what a mouse tool asks: drawing, the measurement, restoring the picture.
    void ApplyToolStep(const ToolStep& step);
    void RunMeasurement(const Measurement& measurement);
    void BuildAutoMeasure();
    // Finds the indentation under a picture point with the current tool and shows its outline.
    void RunDetection(QPoint at);
    // The clean picture (with its ruler) and the pending outline over it.
    void RedrawAutoOutline();
    void AcceptAutoOutline();
    void DiscardAutoOutline();
    // The mouse while an outline is pending, or a click with "Авто": true when taken.
    bool AutoMouseDown(QPoint at, Qt::MouseButton button);

    void AddButtonClick();
    void VideoSourceClick();
    void RemButtonClick();
    void RemAllButtonClick();
    void ListImageClick();
    void PListChange(int index);
    void MastListChange(int index);
    void SaveScanAsClick();
    void AutoNumberClick();
    void ScanerBntClick();
    void TWAIN1Click();
    void AboutClick();
    void SetLoadingClick();
    void ButtonGroopClick();
    // The test report of the current method, from the data page's report button.
    void ReportButtonClick();
    // Refreshes the data page for the method of a tool mode (1..5).
    void RefreshMethod(int toolMode);

    Services services_;
    QButtonGroup* toolGroup_ = nullptr;
    QAction* ballAction_ = nullptr;  // the toolbar's action holding ComboBoxBr
    int rowShownByChange_ = -1;   // the image list row last shown as it became current
    bool keepLoadFile_ = false;   // see ReportTableRead
    bool keepScaleFile_ = false;
    QPoint lastPress_;  // picture point of the last press (where a double click lands)
};

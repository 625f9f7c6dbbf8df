#pragma once

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "groopcompare.h"
#include "journal.h"
#include "loadtables.h"
#include "maintoolbar.h"
#include "measurementrecorder.h"
#include "measurepage.h"
#include "mousetools.h"
#include "particulars.h"
#include "rulersettings.h"
#include "stagebinding.h"
#include "toolmode.h"
#include "videodevice.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolButton;
class DataPage;
class AcquisitionWiring;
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
class TParticularsDialog;
class QUrl;
class LabWiring;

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

    // The measuring page's, for the other windows.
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
    int ToolMode = kToolPointer;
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
    // The particulars of the test in hand, kept in Config/; they go with every stored measurement.
    TestParticulars Particulars;

    // The toolbar: sources, image files, mouse tools, switches, the scale and load selectors.
    ::MainToolBar* MainToolBar;

    // Pages.
    QTabWidget* PageControl;
    ::MeasurePage* MeasurePage;
    // The measuring page's image list, picture, scroll box and zoom, which the window and the
    // other windows reach.
    QListWidget* ListImage;
    QScrollArea* ScrollBox;
    ImageCanvas* Image;
    ImageZoom* Zoom;
    // The "Данные" and "Группы" pages, built at the first call (their tab shown, a report or a
    // group asked for) or once the window is on screen and idle.
    ::DataPage& Data();
    ::GroupsPage& Groups();
    // The other windows, each built at its first call and reused.
    THelpForm& HelpWindow();  // F1
    TAboutDlgH& AboutWindow();
    TSetDialog& SettingsWindow();  // "Настройка": loads and scales
    TAddStrDialog& AddLoadWindow();
    TSetScaleFormH& ScaleWindow();  // the ruler's division
    TFormGroop& GroupWindow();
    TSetRaportDialog& ReportOptionsWindow();
    TParticularsDialog& ParticularsWindow();  // "Сведения об испытании"
    // Opens a saved report with the desktop's word processor; false when nothing opened it.
    std::function<bool(const QUrl&)> OpenReport;
    // The camera window and its picture controls, built at their first use (the camera button,
    // or here).
    TCupMaster& CaptureWindow();
    TCupMaster* CupMaster = nullptr;  // once built
    TfrmVideoQuality* FrmVideoQuality = nullptr;
    // The scanner: its SANE session, source selection and acquisition runs.
    std::unique_ptr<ScanAcquisition> Scanning;
    // Runs the scanner and the camera window and binds the stage module.
    std::unique_ptr<AcquisitionWiring> Acquisition;
    // The laboratory database, its search window and its settings.
    std::unique_ptr<LabWiring> Laboratory;
    // Stores every measurement, whatever made it, and tells the laboratory and the data page.
    std::unique_ptr<MeasurementRecorder> Recorder;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void BuildToolBar();
    void BuildMeasurePage();
    void FormCreate();
    void FormClose();
    void WriteTables();
    // Tells the operator of a table file that could not be read or was damaged; true when the file
    // is to be left as it is until the operator edits the tables, so that what it still holds is
    // not overwritten by what could be made of it.
    bool ReportTableRead(const QString& path, const TableFileRead& read, bool loads);
    void SetProgress(int value);
    void FormResize();
    // Ctrl+O, Ctrl+W, Ctrl+1..7 for the tools, F1; tool-tips show the keys.
    void InstallShortcuts();
    // Computes a measurement of the measuring page and stores it in the method's database.
    void RunMeasurement(const Measurement& measurement);
    // Places the page's "Авто" on the toolbar and "Принять" on the status line.
    void PlaceAutoButtons();

    void PListChange(int index);
    void MastListChange(int index);
    void AboutClick();
    void SetLoadingClick();
    // "Сведения об испытании": edits the particulars and stores them.
    void ParticularsClick();
    void ButtonGroopClick();
    // The test report of the current method, from the data page's report button.
    void ReportButtonClick();

    Services services_;
    QWidget* dataTab_ = nullptr;  // the tabs that hold the pages once built
    QWidget* groupsTab_ = nullptr;
    ::DataPage* dataPage_ = nullptr;
    ::GroupsPage* groupsPage_ = nullptr;
    THelpForm* helpWindow_ = nullptr;
    TAboutDlgH* aboutWindow_ = nullptr;
    TAddStrDialog* addLoadWindow_ = nullptr;
    TKalkMastDialog* scaleCalculator_ = nullptr;
    TKalibWin* calibrationWindow_ = nullptr;
    TMstDialog* scalesWindow_ = nullptr;
    TSetDialog* settingsWindow_ = nullptr;
    TSetScaleFormH* scaleWindow_ = nullptr;
    TFormGroop* groupWindow_ = nullptr;
    TSetRaportDialog* reportOptionsWindow_ = nullptr;
    TParticularsDialog* particularsWindow_ = nullptr;
    // The pages are built this long after the window's first paint, unless needed before.
    static constexpr int kPagesDelayMs = 50;
    bool pagesScheduled_ = false;
    bool keepLoadFile_ = false;  // see ReportTableRead
    bool keepScaleFile_ = false;
};

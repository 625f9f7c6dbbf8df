#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <QColor>
#include <functional>
#include <memory>
#include <optional>

#include "groopcompare.h"
#include "loadtables.h"
#include "mousetools.h"
#include "rulersettings.h"
#include "stagebinding.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QMenu;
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
class Prompter;
class TAboutDlgH;
class TAddStrDialog;
class TFormGroop;
class TKalibWin;
class TKalkMastDialog;
class TMstDialog;
class TSetDialog;
class TSetScaleFormH;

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
        std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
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
    // The scanner: its SANE session, source selection and acquisition runs.
    std::unique_ptr<ScanAcquisition> Scanning;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar();
    void BuildMeasurePage();
    void FormCreate();
    void FormClose();
    void ReadRulerSettings();
    void TickRulerMode();
    void WriteTables();
    void SetProgress(int value);
    void FormResize();
    void CentreImage();
    // Draws the scale ruler over the freshly shown image.
    void DrawRulerOverlay();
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

    void AddButtonClick();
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
    // Refreshes the data page for the method of a tool mode (1..5).
    void RefreshMethod(int toolMode);

    Services services_;
    QButtonGroup* toolGroup_ = nullptr;
    QAction* ballAction_ = nullptr;  // the toolbar's action holding ComboBoxBr
};

#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "autooutline.h"
#include "loadtables.h"
#include "mousetools.h"
#include "reportsources.h"
#include "rulersettings.h"

class QAction;
class QActionGroup;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class FileChooser;
class ImageCanvas;
class ImageZoom;
class Prompter;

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

// The "Измерение" page: the image list, the picture in its scroll box with the zoom strip, the
// mouse tools drawing over it, the automatic outline and the scale ruler with its pop-up menu.
// A finished measurement goes to the window (Measured), which computes and stores it.
class MeasurePage : public QWidget {
    Q_OBJECT
  public:
    // The window's state the page works on; all of it outlives the page.
    struct Shared {
        QStringList& imagePaths;  // the files of the image list, row by row
        QImage& workBitmap;       // the picture of the file shown, without marks
        MouseTools& tools;
        QString& imageFolder;  // where "Открыть изображение" starts; follows the last choice
        ::RulerSettings& rulerSettings;
        const QString& rulerSettingsPath;
        const ::ScaleTable& scaleTable;  // its selected scale measures the ruler
    };
    struct Services {
        Prompter& prompter;
        FileChooser& fileChooser;
        // The colour dialog: the chosen colour, or nothing when cancelled. Empty: QColorDialog.
        std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
        // Edits the ruler's division and unit in place; false when cancelled.
        std::function<bool(double& division, int32_t& unitIndex)> editDivision;
    };

    // window receives the zoom's shortcuts, so that they work whichever page is in front.
    MeasurePage(Shared shared, Services services, QWidget& window, QWidget* parent = nullptr);

    void ShowImageFile(const QString& path);
    // Shows a picture already in memory (a page just scanned into its file) as ShowImageFile
    // shows a file's.
    void ShowPicture(const QImage& picture);
    void AddImageFile(const QString& path);
    // Shows the image selected in the list again (a ruler or scale change).
    void ShowSelectedImage();
    void AddButtonClick();
    void RemButtonClick();
    void RemAllButtonClick();
    void ListImageClick();
    void CentreImage();

    // The tool selected in the window: -1..5. A pending outline goes with a change of tool.
    void SetToolMode(int toolMode);
    // Enter and Esc for a pending outline, Esc for a started measurement: true when taken.
    bool KeyPressed(int key);
    // Reads the ruler settings file and ticks the ruler mode in the menu.
    void ReadRulerSettings();
    // The image list and the picture shown, as a test report shows them.
    ReportImages ImagesForReport() const;

    QSplitter* MeasureSplitter;
    QListWidget* ListImage;
    QScrollArea* ScrollBox;
    ImageCanvas* Image;
    // Zoom of the image, its strip above the scroll box and the loupe.
    ImageZoom* Zoom;
    QMenu* ScaleMenu;
    QActionGroup* RulerModeGroup;
    QAction* NoRulerItem;
    QAction* SegmentItem;
    QAction* CrossItem;
    QAction* GridItem;
    QAction* RulerColorItem;
    QAction* DivisionItem;
    // Automatic outlines: "Авто" makes one click of the square-pyramid or Brinell tool find the
    // indentation (a double click does so without it); "Принять" (or Enter) hands the pending
    // outline to the tool's computation, Esc discards it. The window places both buttons: "Авто"
    // on its toolbar, "Принять" on its status line.
    QToolButton* AutoButton;
    QPushButton* AcceptAutoButton;
    AutoOutline Auto;

  signals:
    // The last click of a tool (or an accepted outline) measured an indentation.
    void Measured(const Measurement& measurement);
    // Whether the list holds images, for the window's close buttons.
    void ImagesPresent(bool any);
    // The status line's text, and its clearing.
    void StatusText(const QString& text);
    void StatusCleared();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildAutoMeasure();
    // Sizes the scroll box's holder to the image control (at its zoom) and centres a smaller one.
    void PlaceImageInHolder();
    // Draws the scale ruler over the freshly shown image.
    void DrawRulerOverlay();
    // The bytes of the JPEG file the picture shows unchanged; empty when it shows anything else.
    QByteArray ShownJpegFile() const;
    // Takes an image that cannot be read out of the list.
    void DropImageEntry(const QString& path);
    void TickRulerMode();
    void WriteRulerSettings();
    void RulerModeClick(int mode);
    void RulerColorClick();
    void DivisionClick();

    void ImageMouseDown(QPoint at, Qt::MouseButton button);
    void ImageMouseMove(QPoint at);
    void ImageMouseUp(QPoint at, Qt::MouseButton button);
    // Carries out what a mouse tool asks: drawing, the measurement, restoring the picture.
    void ApplyToolStep(const ToolStep& step);
    // Finds the indentation under a picture point with the current tool and shows its outline.
    void RunDetection(QPoint at);
    // The clean picture (with its ruler) and the pending outline over it.
    void RedrawAutoOutline();
    void AcceptAutoOutline();
    void DiscardAutoOutline();
    // The mouse while an outline is pending, or a click with "Авто": true when taken.
    bool AutoMouseDown(QPoint at, Qt::MouseButton button);

    Shared shared_;
    Services services_;
    int toolMode_ = MouseTools::kPointer;
    int rowShownByChange_ = -1;  // the image list row last shown as it became current
    // The file the picture was last read from, as it was then, and the picture's cache key right
    // after: while both still hold, the picture is that file unchanged (no ruler, no marks).
    struct ShownFile {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        qint64 pictureKey = 0;
    };
    ShownFile shownFile_;
    QPoint lastPress_;  // picture point of the last press (where a double click lands)
};

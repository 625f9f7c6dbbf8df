/*
 * Runs the measuring page: the list of open images, the picture with its ruler, and measurement by
 * hand or by automatic outline. Two pictures matter: shared_.workBitmap stays clean, while marks
 * are drawn on the canvas and erased by setting the work bitmap again, after which the tools are
 * told through PictureReplaced. Mouse events go first to the pending automatic outline and
 * otherwise to the shared tools, whose answers are carried out by ApplyToolStep; a finished
 * measurement leaves through the Measured signal. Rows of ListImage and entries of
 * shared_.imagePaths match by index, so they have to be changed together.
 */
#include "measurepage.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "filechooser.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "imagezoom.h"
#include "indentdetector.h"
#include "overlayreplay.h"
#include "prompter.h"
#include "ruler.h"
#include "toolmode.h"

namespace {

// Holds one child widget, centred with PlaceImage while it is smaller than the holder.
class CentringHolder : public QWidget {
  public:
    // Has to be called before the holder is first resized or placed, since PlaceChild uses the
    // pointer unchecked. It does not reparent the child.
    void SetChild(QWidget* child) { child_ = child; }
    void PlaceChild() {
        const ImagePlacement p = PlaceImage(child_->size(), size());
        child_->move(p.left, p.top);
    }

  protected:
    void resizeEvent(QResizeEvent*) override { PlaceChild(); }

  private:
    QWidget* child_ = nullptr;
};

}  // namespace

// Treats each axis on its own: a smaller image gets a margin, a larger or equal one a scroll
// position. In a client 1000 wide, an image 400 wide gets left = 300, and one 1600 wide gets
// horizontalScroll = 300.
ImagePlacement PlaceImage(QSize image, QSize client) {
    ImagePlacement p;
    if (image.width() < client.width())
        p.left = (client.width() - image.width()) / 2;
    else
        p.horizontalScroll = (image.width() - client.width()) / 2;
    if (image.height() < client.height())
        p.top = (client.height() - image.height()) / 2;
    else
        p.verticalScroll = (image.height() - client.height()) / 2;
    return p;
}

// Builds the widgets first and connects them afterwards. The order matters for ImageZoom, which
// takes the finished scroll box and canvas, and for BuildAutoMeasure, which installs a filter on
// the canvas.
MeasurePage::MeasurePage(Shared shared, Services services, QWidget& window, QWidget* parent)
    : QWidget(parent), shared_(shared), services_(std::move(services)) {
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    MeasureSplitter = new QSplitter(Qt::Horizontal, this);
    pageLayout->addWidget(MeasureSplitter);
    MeasureSplitter->setObjectName("MeasureSplitter");
    MeasureSplitter->setHandleWidth(3);
    MeasureSplitter->setChildrenCollapsible(false);
    ListImage = new QListWidget(MeasureSplitter);
    ListImage->setObjectName("ListImage");
    ListImage->setMinimumWidth(150);
    // The scroll box sits under the zoom strip.
    auto* imagePane = new QWidget(MeasureSplitter);
    auto* paneLayout = new QVBoxLayout(imagePane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    ScrollBox = new QScrollArea(imagePane);
    paneLayout->addWidget(ScrollBox);
    ScrollBox->setObjectName("ScrollBox");
    // The picture sits on a holder as large as the picture or the visible area, whichever is
    // larger, which centres a smaller picture with PlaceImage.
    ScrollBox->setWidgetResizable(true);
    auto* holder = new CentringHolder();
    Image = new ImageCanvas(holder);
    Image->setObjectName("Image");
    holder->SetChild(Image);
    // The scroll area takes ownership of the holder, which was created without a parent.
    ScrollBox->setWidget(holder);
    // Zoom changes call back into PlaceImageInHolder, so the holder follows the new size of the
    // canvas.
    Zoom = new ImageZoom(
        *ScrollBox, *Image, [this] { PlaceImageInHolder(); }, window);
    paneLayout->insertWidget(0, Zoom->Bar);
    // Below 1:1 the marks and the rubber-band line are drawn again over the picture, so that
    // sampling never hides them.
    Image->SetViewPainter([this](QPainter& painter, const ZoomMapping& mapping) {
        if (mapping.Zoom() < 1.0) PaintOverlay(painter, mapping, shared_.tools.LiveOverlay());
    });
    // Extra width goes to the picture pane when the window grows; the list keeps its width.
    MeasureSplitter->setStretchFactor(1, 1);
    MeasureSplitter->setSizes({237, 1000});

    // A row made current by the keyboard or a click shows its image; a click on the row already
    // current shows it again.
    connect(ListImage, &QListWidget::currentRowChanged, this, [this](int row) {
        // A click that changes the row arrives twice, as currentRowChanged and then as
        // itemClicked. Clicking row 3 stores 3 and shows the image; itemClicked then finds 3,
        // resets it to -1 and does nothing. The next click on row 3 finds -1 and shows the image
        // again.
        rowShownByChange_ = row;
        ListImageClick();
    });
    connect(ListImage, &QListWidget::itemClicked, this, [this] {
        if (std::exchange(rowShownByChange_, -1) != ListImage->currentRow()) ListImageClick();
    });

    ScaleMenu = new QMenu(this);
    RulerModeGroup = new QActionGroup(ScaleMenu);
    // Allows the state with no item checked, which TickRulerMode passes through and which an
    // out-of-range mode leaves behind.
    RulerModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    NoRulerItem = ScaleMenu->addAction(QStringLiteral("Нет метки"));
    SegmentItem = ScaleMenu->addAction(QStringLiteral("Отрезок"));
    CrossItem = ScaleMenu->addAction(QStringLiteral("Перекрестие"));
    GridItem = ScaleMenu->addAction(QStringLiteral("Сетка"));
    for (QAction* item : {NoRulerItem, SegmentItem, CrossItem, GridItem}) {
        item->setCheckable(true);
        RulerModeGroup->addAction(item);
    }
    ScaleMenu->addSeparator();
    RulerColorItem = ScaleMenu->addAction(QStringLiteral("Цвет шкалы"));
    DivisionItem = ScaleMenu->addAction(QStringLiteral("Цена деления"));
    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ScaleMenu->popup(Image->mapToGlobal(at)); });
    // The position in this list is the mode stored in the ruler settings, 0 meaning no ruler.
    // TickRulerMode lists the items in the same order; both have to change together, and settings
    // already saved would otherwise select another ruler.
    const QList<QAction*> modeItems = {NoRulerItem, SegmentItem, CrossItem, GridItem};
    for (int mode = 0; mode < modeItems.size(); ++mode)
        connect(modeItems[mode], &QAction::triggered, this, [this, mode] { RulerModeClick(mode); });
    connect(RulerColorItem, &QAction::triggered, this, &MeasurePage::RulerColorClick);
    connect(DivisionItem, &QAction::triggered, this, &MeasurePage::DivisionClick);
    connect(Image, &ImageCanvas::MouseDown, this,
            [this](QPoint at, Qt::MouseButton button) { ImageMouseDown(at, button); });
    connect(Image, &ImageCanvas::MouseMove, this, [this](QPoint at) { ImageMouseMove(at); });
    connect(Image, &ImageCanvas::MouseUp, this,
            [this](QPoint at, Qt::MouseButton button) { ImageMouseUp(at, button); });

    BuildAutoMeasure();
}

// Both buttons are children of the page but join none of its layouts, so that they can be placed
// elsewhere. AcceptAutoButton is visible only while an outline is waiting.
void MeasurePage::BuildAutoMeasure() {
    AutoButton = new QToolButton(this);
    AutoButton->setObjectName("AutoButton");
    AutoButton->setText(QStringLiteral("Авто"));
    AutoButton->setCheckable(true);
    AutoButton->setAutoRaise(true);
    AutoButton->setFixedHeight(36);
    AutoButton->setToolTip(QStringLiteral(
        "Авто: контур отпечатка по одному щелчку внутри него (двойной щелчок находит его всегда)"));

    AcceptAutoButton = new QPushButton(QStringLiteral("Принять"), this);
    AcceptAutoButton->setObjectName("AcceptAutoButton");
    AcceptAutoButton->hide();
    connect(AcceptAutoButton, &QPushButton::clicked, this, &MeasurePage::AcceptAutoOutline);
    // Lets eventFilter see the canvas's double clicks before the canvas does.
    Image->installEventFilter(this);
}

// A waiting outline belongs to the tool it was found with, so changing the tool discards it, while
// setting the same mode again keeps it.
void MeasurePage::SetToolMode(int toolMode) {
    if (Auto.Active() && toolMode != toolMode_) DiscardAutoOutline();
    toolMode_ = toolMode;
    ApplyToolStep(shared_.tools.SetToolMode(toolMode));
    Zoom->SetMeasuringTool(toolMode != MouseTools::kPointer);
}

// The fields selected, shown and shownJpeg keep their defaults when there is no current row, no
// picture, or no file that still matches the picture.
ReportImages MeasurePage::ImagesForReport() const {
    ReportImages images;
    images.entries = ListImage->count();
    if (ListImage->currentItem()) images.selected = ListImage->currentItem()->text();
    if (Image->HasPicture()) images.shown = Image->Picture();
    images.shownJpeg = ShownJpegFile();
    return images;
}

// Returns true when the key was used up. Enter counts only while an outline is waiting; Esc is
// consumed even when there is nothing to abandon.
bool MeasurePage::KeyPressed(int key) {
    if (Auto.Active() && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (key == Qt::Key_Escape)
            DiscardAutoOutline();
        else
            AcceptAutoOutline();
        return true;
    }
    // Esc abandons a started measurement or drag and erases its marks, with every tool.
    if (key == Qt::Key_Escape) {
        ApplyToolStep(shared_.tools.Abandon());
        return true;
    }
    return false;
}

void MeasurePage::ShowImageFile(const QString& path) {
    // An image of the size shown before is decoded into the memory the work bitmap already holds,
    // and copied into the canvas's own.
    if (Auto.Active()) {  // the picture it was found on goes
        // DiscardAutoOutline is not used here because it would redraw the picture that is about to
        // be replaced.
        Auto.Discard();
        AcceptAutoButton->hide();
    }
    Image->ClearPicture();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    if (!QFileInfo::exists(path)) {
        // An empty work bitmap also switches off detection, which checks for it. The list entry of
        // a missing file stays, unlike that of a file that cannot be read.
        shared_.workBitmap = QImage();
        shared_.tools.PictureReplaced();
        return;
    }
    shared_.tools.PictureReplaced();
    if (!LoadImageFileInto(path, shared_.workBitmap)) {
        services_.prompter.Error(QStringLiteral("Не удалось прочитать изображение:\n") +
                                 QDir::toNativeSeparators(path));
        DropImageEntry(path);
        return;
    }
    Image->SetPicture(shared_.workBitmap);
    const QFileInfo file(path);
    // Remembers which file the canvas shows, for ShownJpegFile. The cache key is taken before the
    // ruler is drawn, so it stands for the picture as loaded.
    shownFile_ = {path, file.size(), file.lastModified(), Image->Picture().cacheKey()};
    CentreImage();
    if (shared_.rulerSettings.mode != 0) DrawRulerOverlay();
}

// Returns the original bytes of the shown JPEG, or an empty array as soon as one check fails. The
// cache key tells whether the canvas still holds the loaded picture, size and time whether the
// file has changed on disk, and the reader whether the file decodes to the same dimensions without
// being turned.
QByteArray MeasurePage::ShownJpegFile() const {
    const ShownFile& shown = shownFile_;
    if (!Image->HasPicture() || Image->Picture().cacheKey() != shown.pictureKey) return {};
    const QString suffix = QFileInfo(shown.path).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")) return {};
    const QFileInfo file(shown.path);
    if (file.size() != shown.size || file.lastModified() != shown.modified) return {};
    // A picture turned by its EXIF orientation is not shown as its file stores it.
    QImageReader reader(shown.path);
    if (reader.format() != "jpeg" ||
        reader.transformation() != QImageIOHandler::TransformationNone ||
        reader.size() != Image->Picture().size())
        return {};
    QFile in(shown.path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = in.readAll();
    // The file may have changed between the check above and the read, so the length is compared
    // again, along with the two bytes that begin a JPEG stream.
    if (bytes.size() != shown.size || !bytes.startsWith("\xFF\xD8")) return {};
    return bytes;
}

// Shows a picture that comes from memory. The list and shownFile_ are left as they were, so
// ShownJpegFile depends on the cache key to tell this picture from the last file's.
void MeasurePage::ShowPicture(const QImage& picture) {
    if (Auto.Active()) {
        Auto.Discard();
        AcceptAutoButton->hide();
    }
    Image->ClearPicture();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    shared_.tools.PictureReplaced();
    shared_.workBitmap = picture;
    Image->SetPicture(shared_.workBitmap);
    CentreImage();
    if (shared_.rulerSettings.mode != 0) DrawRulerOverlay();
}

// The same file can be listed twice, so the current row is preferred when its path matches. With
// paths a, b, a and row 0 current, dropping a removes row 0; with row 1 current it removes row 2,
// the last match.
void MeasurePage::DropImageEntry(const QString& path) {
    QStringList& paths = shared_.imagePaths;
    int row = ListImage->currentRow();
    if (row < 0 || row >= paths.size() || paths.at(row) != path)
        row = static_cast<int>(paths.lastIndexOf(path));
    if (row < 0) return;
    paths.removeAt(row);
    {
        // Taking the item moves the current row, and the signal would start loading another image
        // from inside the failed load. takeItem gives up ownership, hence the delete.
        const QSignalBlocker quiet(ListImage);
        delete ListImage->takeItem(row);
    }
    emit ImagesPresent(!paths.isEmpty());
}

void MeasurePage::ShowSelectedImage() {
    const int row = ListImage->currentRow();
    if (row >= 0 && row < shared_.imagePaths.size()) ShowImageFile(shared_.imagePaths.at(row));
}

void MeasurePage::AddImageFile(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    shared_.imagePaths << path;
    {
        // Without the blocker the new current row would load the image once through the signal and
        // again through the call below.
        const QSignalBlocker quiet(ListImage);
        ListImage->addItem(QFileInfo(path).fileName());
        ListImage->setCurrentRow(ListImage->count() - 1);
    }
    ShowImageFile(path);
    emit ImagesPresent(true);
}

// Adds the chosen files but decodes just the last one that exists; the others are read when their
// rows are selected. Cancelling changes nothing, not even the remembered folder.
void MeasurePage::AddButtonClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Открыть изображение");
    request.filter = OpenPictureFilter();
    request.startFolder = shared_.imageFolder;
    const FileDialogResult chosen = services_.fileChooser.OpenFiles(request, true);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    shared_.imageFolder = QFileInfo(chosen.files.first()).absolutePath();
    QString last;
    for (const QString& file : chosen.files) {
        if (!QFileInfo::exists(file)) continue;
        shared_.imagePaths << file;
        const QSignalBlocker quiet(ListImage);
        ListImage->addItem(QFileInfo(file).fileName());
        ListImage->setCurrentRow(ListImage->count() - 1);
        last = file;
    }
    if (!last.isEmpty()) ShowImageFile(last);
    // Counted afresh because ShowImageFile may have dropped the last entry as unreadable.
    if (ListImage->count() > 0) emit ImagesPresent(true);
}

void MeasurePage::ListImageClick() { ShowSelectedImage(); }

void MeasurePage::RemButtonClick() {
    QStringList& paths = shared_.imagePaths;
    const int k = ListImage->currentRow();
    if (k < 0 || k >= paths.size()) return;
    paths.removeAt(k);
    // Stays in force to the end of the method, so neither the removal nor setCurrentRow loads an
    // image; the explicit call at the end does.
    const QSignalBlocker quiet(ListImage);
    delete ListImage->takeItem(k);
    if (paths.isEmpty()) {
        emit ImagesPresent(false);
        Image->ClearPicture();
        shared_.workBitmap = QImage();
        shared_.tools.PictureReplaced();
        return;
    }
    // The row above takes over: closing row 2 selects row 1. Closing row 0 selects the new row 0.
    const int next = k > 0 ? k - 1 : 0;
    ListImage->setCurrentRow(next);
    ShowImageFile(paths.at(next));
}

void MeasurePage::RemAllButtonClick() {
    if (!services_.prompter.AskYesNo(QStringLiteral("Очистка изображений"),
                                     QStringLiteral("Закрыть все изображения?")))
        return;
    shared_.imagePaths.clear();
    {
        const QSignalBlocker quiet(ListImage);
        ListImage->clear();
    }
    Image->ClearPicture();
    shared_.workBitmap = QImage();
    shared_.tools.PictureReplaced();
    emit ImagesPresent(false);
}

// Relies on the constructor having put a CentringHolder into the scroll box. The minimum size
// stops the resizable scroll area from squeezing the holder below the picture, which is what makes
// the scroll bars appear.
void MeasurePage::PlaceImageInHolder() {
    auto* holder = static_cast<CentringHolder*>(ScrollBox->widget());
    holder->setMinimumSize(Image->size());
    // A smaller control (zoomed out) shrinks the holder at once, so the scroll ranges follow now.
    holder->resize(Image->size().expandedTo(ScrollBox->viewport()->size()));
    // Called explicitly because a resize to the same size sends no resize event, though the
    // picture itself may have changed size.
    holder->PlaceChild();
}

// The holder is sized first, since scroll bars clamp a value to their current range and would cut
// the centred position short.
void MeasurePage::CentreImage() {
    PlaceImageInHolder();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    const ImagePlacement place = PlaceImage(Image->size(), ScrollBox->viewport()->size());
    ScrollBox->horizontalScrollBar()->setValue(place.horizontalScroll);
    ScrollBox->verticalScrollBar()->setValue(place.verticalScroll);
}

void MeasurePage::ReadRulerSettings() {
    shared_.rulerSettings = ::ReadRulerSettings(shared_.rulerSettingsPath);
    TickRulerMode();
}

// Setting the check marks from code does not emit triggered, so RulerModeClick is not entered
// again. A mode beyond the four items, which a settings file could hold, leaves them all
// unchecked.
void MeasurePage::TickRulerMode() {
    QAction* items[] = {NoRulerItem, SegmentItem, CrossItem, GridItem};
    for (QAction* item : items) item->setChecked(false);
    if (shared_.rulerSettings.mode < std::size(items))
        items[shared_.rulerSettings.mode]->setChecked(true);
}

// Works in picture pixels, hence the size of the picture and not of the zoomed control. The
// callback measures label widths in the canvas's font. Drawing does not erase an earlier ruler, so
// a fresh picture has to be set first.
void MeasurePage::DrawRulerOverlay() {
    const ::RulerSettings& ruler = shared_.rulerSettings;
    RulerRequest request;
    request.mode = ruler.mode;
    request.metric = RulerMetricOf(ruler.division, ruler.unitIndex, shared_.scaleTable);
    request.colour = RulerColour(ruler);
    request.image = Image->Picture().size();
    request.label = RulerLabel(ruler.division, ruler.unitIndex);
    const QFontMetrics metrics(Image->font());
    ReplayOverlay(*Image, DrawRuler(request, [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text);
    }));
}

// A failed write is only reported; the new settings stay in effect in memory.
void MeasurePage::WriteRulerSettings() {
    const QString& path = shared_.rulerSettingsPath;
    if (const FileStatus st = ::WriteRulerSettings(path, shared_.rulerSettings); !st)
        services_.prompter.Error(
            FileFailureText(QStringLiteral("Не удалось записать файл настроек"), path, st));
}

void MeasurePage::RulerModeClick(int mode) {
    shared_.rulerSettings.mode = static_cast<uint8_t>(mode);
    // Clicking the item already checked unchecks it under the optional policy; this puts the mark
    // back.
    TickRulerMode();
    WriteRulerSettings();
    // Reloading the file clears the old ruler, and the load then draws the new one.
    ShowSelectedImage();
}

void MeasurePage::RulerColorClick() {
    const QColor initial = RulerColour(shared_.rulerSettings);
    std::optional<QColor> chosen;
    if (services_.chooseColour) {
        chosen = services_.chooseColour(initial);
    } else {
        const QColor colour =
            QColorDialog::getColor(initial, window(), QStringLiteral("Цвет шкалы"));
        // QColorDialog returns an invalid colour when cancelled; chosen then stays empty and
        // nothing is stored or redrawn.
        if (colour.isValid()) chosen = colour;
    }
    if (!chosen) return;
    shared_.rulerSettings.color = ColourValue(*chosen);
    WriteRulerSettings();
    ShowSelectedImage();
}

void MeasurePage::DivisionClick() {
    if (!services_.editDivision(shared_.rulerSettings.division, shared_.rulerSettings.unitIndex))
        return;
    WriteRulerSettings();
    ShowSelectedImage();
}

void MeasurePage::ImageMouseDown(QPoint at, Qt::MouseButton button) {
    // Kept even when the outline takes the press, because eventFilter uses this point as the place
    // of a double click.
    lastPress_ = at;
    if (AutoMouseDown(at, button)) return;
    ApplyToolStep(shared_.tools.Press(at, button));
}

// While a point of the outline is being dragged the tools do not hear of the movement. The picture
// is redrawn only when Drag reports a change.
void MeasurePage::ImageMouseMove(QPoint at) {
    if (Auto.Dragging()) {
        if (Auto.Drag(at)) RedrawAutoOutline();
        return;
    }
    ApplyToolStep(shared_.tools.Move(at));
}

void MeasurePage::ImageMouseUp(QPoint at, Qt::MouseButton button) {
    if (Auto.Dragging()) {
        Auto.Drop();
        return;
    }
    ApplyToolStep(shared_.tools.Release(at, button));
}

// Carries out a tool's answer in a fixed order: draw, scroll, report, restore. Measured is emitted
// before the picture is restored, so directly connected receivers run while the final outline is
// still on the canvas.
void MeasurePage::ApplyToolStep(const ToolStep& step) {
    if (!step.drawing.empty()) ReplayOverlay(*Image, step.drawing);
    if (!step.drawing.empty() && Image->Zoom() < 1.0) Image->update();  // the view's own marks
    if (!step.scrollBy.isNull()) {
        // The tools work in picture pixels; the scroll box in those of the zoomed control.
        const QPoint by = Image->Mapping().WidgetDelta(step.scrollBy);
        ScrollBox->horizontalScrollBar()->setValue(ScrollBox->horizontalScrollBar()->value() +
                                                   by.x());
        ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() + by.y());
    }
    if (step.measurement) emit Measured(*step.measurement);
    if (step.restorePicture && !shared_.workBitmap.isNull()) {
        Image->SetPicture(shared_.workBitmap);
        shared_.tools.PictureReplaced();
    }
}

// The press that begins a double click has already gone through ImageMouseDown and may have
// started a measurement by hand, or a detection when AutoButton is checked. Abandon takes back the
// first, and RunDetection discards the second. Returning true keeps the double click from the
// canvas.
bool MeasurePage::eventFilter(QObject* watched, QEvent* event) {
    // A double click with the square-pyramid or Brinell tool finds the indentation under it; the
    // press that began it is taken back first.
    if (watched == Image && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (toolMode_ == kToolQuadratic || toolMode_ == kToolBrinell) &&
        !shared_.workBitmap.isNull()) {
        ApplyToolStep(shared_.tools.Abandon());
        RunDetection(lastPress_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the press must not reach the tools. While an outline is waiting that holds for
// every button, though only the left one can grab a point.
bool MeasurePage::AutoMouseDown(QPoint at, Qt::MouseButton button) {
    if (Auto.Active()) {
        if (button == Qt::LeftButton) Auto.Grab(at);
        return true;  // the pending outline is accepted or discarded first
    }
    if (button == Qt::LeftButton && AutoButton->isChecked() &&
        (toolMode_ == kToolQuadratic || toolMode_ == kToolBrinell) &&
        !shared_.workBitmap.isNull()) {
        RunDetection(at);
        return true;
    }
    return false;
}

// Callers have already checked the tool and the bitmap; here any tool but Brinell is taken as the
// square pyramid.
void MeasurePage::RunDetection(QPoint at) {
    // Done before the detection because discarding emits StatusCleared, which would otherwise wipe
    // the new status text.
    if (Auto.Active()) DiscardAutoOutline();
    const IndentDetection found = DetectIndentation(
        shared_.workBitmap, at,
        toolMode_ == kToolBrinell ? IndentShape::Ball : IndentShape::SquarePyramid);
    emit StatusText(DetectionStatusText(found));
    // With no outline to start, the status text just sent is the only result.
    if (!Auto.Start(toolMode_, found)) return;
    AcceptAutoButton->show();
    RedrawAutoOutline();
}

// The outline is drawn on the canvas itself, so each drag step starts again from the clean bitmap.
// The ruler goes first, leaving the outline on top.
void MeasurePage::RedrawAutoOutline() {
    Image->SetPicture(shared_.workBitmap);
    shared_.tools.PictureReplaced();
    if (shared_.rulerSettings.mode != 0) DrawRulerOverlay();
    ReplayOverlay(*Image, Auto.Drawing());
}

// Ends like a measurement by hand: the result passes through ApplyToolStep, so it reaches the same
// Measured signal. If Accept yields nothing, the method returns before touching the button, the
// status or the picture.
void MeasurePage::AcceptAutoOutline() {
    const std::optional<Measurement> measurement = Auto.Accept();
    if (!measurement) return;
    AcceptAutoButton->hide();
    emit StatusCleared();
    Image->SetPicture(shared_.workBitmap);
    shared_.tools.PictureReplaced();
    if (shared_.rulerSettings.mode != 0) DrawRulerOverlay();
    // As the last click of the tool does: the red outline, the computation, the clean picture.
    ToolStep step;
    // The kind of record held in outline selects the drawing: four vertices for the pyramid, a
    // circle for the ball. Another kind would be reported without a drawing.
    if (const auto* quad = std::get_if<QuadraticRecord>(&measurement->outline)) {
        std::vector<QPoint> vertices;
        for (int i = 0; i < 4; ++i) vertices.emplace_back(quad->x[size_t(i)], quad->y[size_t(i)]);
        step.drawing.push_back(MouseTools::PolygonOutline(std::move(vertices)));
    } else if (const auto* circle = std::get_if<BrinellCircle>(&measurement->outline)) {
        step.drawing.push_back(MouseTools::CircleOutline(*circle));
    }
    step.measurement = measurement;
    step.restorePicture = true;
    ApplyToolStep(step);
}

// Used when the same picture stays on screen: it removes the outline and puts the ruler back.
// ShowImageFile and ShowPicture, which replace the picture, drop the outline directly.
void MeasurePage::DiscardAutoOutline() {
    Auto.Discard();
    AcceptAutoButton->hide();
    emit StatusCleared();
    Image->SetPicture(shared_.workBitmap);
    shared_.tools.PictureReplaced();
    if (shared_.rulerSettings.mode != 0) DrawRulerOverlay();
}

/*
 * Changes the picture's zoom while one picture point stays still on the screen. Buttons, shortcuts
 * and Ctrl + wheel all end in SetZoom(), which sets the canvas, has the picture placed anew, moves
 * the scroll bars and updates the label, in that order. The wheel is caught by an event filter on
 * the scroll box's viewport. The loupe depends on two states, the selected tool and the switch,
 * which are joined in one place whenever either changes.
 */
#include "imagezoom.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QWheelEvent>
#include <utility>

#include "imagecanvas.h"
#include "zoommapping.h"

namespace {

// The bar must have its layout already, since the button is added to it here.
QToolButton* AddButton(QWidget* bar, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->layout()->addWidget(button);
    return button;
}

QString WithShortcut(const QString& hint, const QKeySequence& keys) {
    return QStringLiteral("%1 (%2)").arg(hint, keys.toString(QKeySequence::NativeText));
}

}  // namespace

ImageZoom::ImageZoom(QScrollArea& scrollBox, ImageCanvas& image, std::function<void()> placeImage,
                     QWidget& window)
    : QObject(&window), scrollBox_(scrollBox), image_(image), placeImage_(std::move(placeImage)) {
    const QKeySequence zoomIn(Qt::CTRL | Qt::Key_Plus);
    const QKeySequence zoomOut(Qt::CTRL | Qt::Key_Minus);
    const QKeySequence actual(Qt::CTRL | Qt::Key_0);

    // Created without a parent: it gets an owner when it is put into a window's layout.
    Bar = new QWidget();
    Bar->setObjectName("ZoomBar");
    auto* layout = new QHBoxLayout(Bar);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(2);
    ZoomOutButton = AddButton(Bar, "ZoomOutButton", QStringLiteral("−"),
                              WithShortcut(QStringLiteral("Уменьшить"), zoomOut));
    ZoomInButton = AddButton(Bar, "ZoomInButton", QStringLiteral("+"),
                             WithShortcut(QStringLiteral("Увеличить"), zoomIn));
    FitButton = AddButton(Bar, "FitButton", QStringLiteral("По размеру окна"),
                          QStringLiteral("Всё изображение в окне"));
    ActualSizeButton = AddButton(Bar, "ActualSizeButton", QStringLiteral("1:1"),
                                 WithShortcut(QStringLiteral("Пиксель в пиксель"), actual));
    ZoomLabel = new QLabel(Bar);
    ZoomLabel->setObjectName("ZoomLabel");
    ZoomLabel->setMinimumWidth(50);
    ZoomLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(ZoomLabel);
    LoupeButton = AddButton(Bar, "LoupeButton", QStringLiteral("Лупа"),
                            QStringLiteral("Увеличенные пиксели у указателя при измерении"));
    LoupeButton->setCheckable(true);
    // Set before the signal is connected, so the canvas is not touched yet; the loupe waits for
    // SetMeasuringTool().
    LoupeButton->setChecked(true);
    layout->addStretch(1);

    connect(ZoomOutButton, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(ZoomInButton, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(FitButton, &QToolButton::clicked, this, &ImageZoom::FitToWindow);
    connect(ActualSizeButton, &QToolButton::clicked, this, &ImageZoom::ActualSize);
    connect(LoupeButton, &QToolButton::toggled, this, &ImageZoom::UpdateLoupe);

    // The shortcut belongs to the window and so works there wherever the focus is, while the
    // connection ends with this object.
    const auto shortcut = [&window, this](const QKeySequence& keys, auto slot) {
        connect(new QShortcut(keys, &window), &QShortcut::activated, this, slot);
    };
    shortcut(zoomIn, [this] { ZoomIn(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomIn(); });  // "+" unshifted
    shortcut(zoomOut, [this] { ZoomOut(); });
    shortcut(actual, [this] { ActualSize(); });

    viewport_ = scrollBox_.viewport();
    viewport_->installEventFilter(this);
    ZoomLabel->setText(QStringLiteral("%1 %").arg(ZoomPercent(image_.Zoom())));
}

// Example: anchor (100, 50), scroll bars at 200 and 0, picture at (0, 0), zoom 1. The point under
// the anchor is (300, 50); at zoom 2 it lies at (600, 100) on the holder, so the bars go to 500
// and 50.
void ImageZoom::SetZoom(double zoom, std::optional<QPoint> anchor) {
    QScrollBar* h = scrollBox_.horizontalScrollBar();
    QScrollBar* v = scrollBox_.verticalScrollBar();
    const QPoint at = anchor.value_or(scrollBox_.viewport()->rect().center());
    const double before = image_.Zoom();
    // The picture point under the anchor, in picture pixels (fractional).
    const QPointF onPicture = QPointF(at + QPoint(h->value(), v->value()) - image_.pos()) / before;
    image_.SetZoom(zoom);
    // Has to run before the bars are set: it resizes the holder, on which their ranges depend, and
    // a value beyond the old range would be cut. It may also move the picture, so the position is
    // read again below.
    if (placeImage_) placeImage_();
    // The zoom is read back from the canvas, so the offset fits the value really in use.
    const QPointF onWidget = onPicture * image_.Zoom() + QPointF(image_.pos());
    h->setValue(qRound(onWidget.x() - at.x()));
    v->setValue(qRound(onWidget.y() - at.y()));
    ZoomLabel->setText(QStringLiteral("%1 %").arg(ZoomPercent(image_.Zoom())));
}

void ImageZoom::ZoomIn(std::optional<QPoint> anchor) {
    SetZoom(NextZoomStep(image_.Zoom()), anchor);
}

void ImageZoom::ZoomOut(std::optional<QPoint> anchor) {
    SetZoom(PreviousZoomStep(image_.Zoom()), anchor);
}

void ImageZoom::FitToWindow() {
    if (!image_.HasPicture()) return;
    // maximumViewportSize() is the room without scroll bars, so the result does not depend on
    // whether bars are showing now.
    SetZoom(FitZoom(image_.Picture().size(), scrollBox_.maximumViewportSize()));
}

void ImageZoom::ActualSize() { SetZoom(1.0); }

void ImageZoom::SetMeasuringTool(bool measuring) {
    measuring_ = measuring;
    UpdateLoupe();
}

void ImageZoom::UpdateLoupe() { image_.SetLoupeEnabled(measuring_ && LoupeButton->isChecked()); }

bool ImageZoom::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the viewport still sends events while the scroll box is destroyed.
    if (watched == viewport_ && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A usual wheel notch is 120 units. Finer wheels send less per event, so the remainder
            // is carried over: three events of 50 make one step and leave 30.
            wheelRest_ += wheel->angleDelta().y();
            const QPoint at = wheel->position().toPoint();
            // One event may hold several notches; each makes its own step around the pointer.
            for (; wheelRest_ >= 120; wheelRest_ -= 120) ZoomIn(at);
            for (; wheelRest_ <= -120; wheelRest_ += 120) ZoomOut(at);
            // The picture moved under the still pointer: the loupe shows what is under it now.
            image_.PointerMoved(image_.mapFrom(viewport_, at));
            // Stops the event here, or the scroll box would scroll as well. A wheel without Ctrl
            // goes on to the normal scrolling.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

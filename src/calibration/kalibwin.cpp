/*
 * Measures the scale of a reference image from one line dragged over it. Press, move and release
 * share start_, end_ and pressed_, and the line is kept on the canvas by drawing and redrawing it.
 * Releasing the button turns the drag into a length in pixels and opens the length dialog, whose
 * confirmation also accepts this window. Scale() reads the two fields of that dialog afterwards,
 * so it is meaningful only once exec() has returned Accepted.
 */
#include "kalibwin.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "imagecanvas.h"
#include "kalkmastdialog.h"
#include "numberformat.h"

TKalibWin::TKalibWin(TKalkMastDialog& lengthDialog, QWidget* parent)
    : QDialog(parent), lengthDialog_(lengthDialog) {
    setWindowTitle(QStringLiteral("Калибровка масштаба"));
    resize(696, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image = new ImageCanvas();
    Image->setObjectName("Image");
    Image->SetPenColor(QColor(255, 0, 0));
    Image->SetPenWidth(1);
    Image->SetPenMode(ImageCanvas::PenMode::NotXor);
    ScrollBox->setWidget(Image);
    layout->addWidget(ScrollBox);
    connect(Image, &ImageCanvas::MouseDown, this, [this](QPoint at) { ImageMouseDown(at); });
    connect(Image, &ImageCanvas::MouseMove, this, [this](QPoint at) { ImageMouseMove(at); });
    connect(Image, &ImageCanvas::MouseUp, this, [this] { ImageMouseUp(); });
}

void TKalibWin::SetPicture(const QImage& picture) {
    // A drag left open on the previous picture must not go on over the new one.
    pressed_ = false;
    Image->ClearPicture();
    Image->SetPicture(picture);
}

// With the NotXor pen a second identical call erases the line, so calls must come in pairs with
// start_ and end_ unchanged between them.
void TKalibWin::DrawLine() { Image->DrawLine(start_, end_); }

void TKalibWin::ImageMouseDown(QPoint at) {
    pressed_ = true;
    start_ = end_ = at;
    DrawLine();
}

void TKalibWin::ImageMouseMove(QPoint at) {
    if (!pressed_) return;
    DrawLine();
    end_ = at;
    DrawLine();
}

void TKalibWin::ImageMouseUp() {
    if (!pressed_) return;
    pressed_ = false;
    DrawLine();
    const int dx = end_.x() - start_.x(), dy = end_.y() - start_.y();
    const auto length = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    // A click without a drag has length 0 and would make Scale() divide by zero. A drag of 30 by
    // 40 pixels gives 50; entering 10 micrometres then yields 0.2 per pixel.
    if (!(length > 0.0f)) return;
    const QString text = FormatFixed(length, 1);
    lengthDialog_.ScrSz->setText(text);
    lengthDialog_.FSz->setText(text);
    if (lengthDialog_.exec() == QDialog::Accepted) accept();
}

float TKalibWin::Scale() const {
    const float screen = ParseDecimal(lengthDialog_.ScrSz->text()).value_or(0.0f);
    const float physical = ParseDecimal(lengthDialog_.FSz->text()).value_or(0.0f);
    return physical / screen;
}

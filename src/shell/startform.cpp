#include "startform.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {

// Drawn from splash.svg when the program was built.
QPixmap SplashPicture() {
    // A missing or unreadable resource gives a null pixmap; the plain 480 by 280 fill keeps the
    // window from shrinking to the bar.
    QPixmap picture(QStringLiteral(":/splash.png"));
    if (picture.isNull()) {
        picture = QPixmap(480, 280);
        picture.fill(QColor(0x1d, 0x2b, 0x44));
    }
    return picture;
}

// The splash's bar drawn plainly: a frame and the part done filled. The style's bar, rounded,
// shaded and striped, cost the start about a millisecond at each of its steps.
class SplashBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        const int span = maximum() - minimum();
        const int done = span > 0 ? int(qint64(width()) * (value() - minimum()) / span) : 0;
        if (done > 0)
            painter.fillRect(QRect(0, 0, done, height()), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
    }
};

}  // namespace

TStartForm::TStartForm(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    Picture = new QLabel(this);
    Picture->setPixmap(picture);
    Picture->setGeometry(0, 0, picture.width(), picture.height());
    ProgressBar = new SplashBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(0, picture.height(), picture.width(), 16);
    setFixedSize(picture.width(), picture.height() + 16);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TStartForm::SetProgress(int value) {
    ProgressBar->setValue(value);
    // Only the bar is drawn again: the picture above it stays as it is.
    if (isVisible()) ProgressBar->repaint();
}

int TStartForm::Progress() const { return ProgressBar->value(); }

TStartFormH::TStartFormH(QWidget* parent) : TStartForm(SplashPicture(), parent) {
    setWindowTitle(QString());
}

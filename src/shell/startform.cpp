#include "startform.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

// Drawn from splash.svg when the program was built.
QPixmap SplashPicture() {
    QPixmap picture(QStringLiteral(":/splash.bmp"));
    if (picture.isNull()) {
        picture = QPixmap(480, 280);
        picture.fill(QColor(0x1d, 0x2b, 0x44));
    }
    return picture;
}

}  // namespace

TStartForm::TStartForm(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    Picture = new QLabel(this);
    Picture->setPixmap(picture);
    Picture->setGeometry(0, 0, picture.width(), picture.height());
    ProgressBar = new QProgressBar(this);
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

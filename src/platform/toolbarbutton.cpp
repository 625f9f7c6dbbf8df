#include "toolbarbutton.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kIconSize = 30;

// An icon of one picture file and, when there is one, its "@2x" twin of twice the size, each read
// the first time it is drawn. QIcon's own file icons read every picture when they are made, which
// for the toolbars' forty-odd pictures was the largest part of building the main window.
class FileIconEngine : public QIconEngine {
  public:
    FileIconEngine(QString path, QString twice)
        : path_(std::move(path)), twice_(std::move(twice)), exists_(QFile::exists(path_)) {}

    QIconEngine* clone() const override { return new FileIconEngine(path_, twice_); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), Side(size)});
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes{QSize(kIconSize, kIconSize)};
        if (!twice_.isEmpty()) sizes << QSize(2 * kIconSize, 2 * kIconSize);
        return sizes;
    }

    bool isNull() override { return !exists_; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // The few sizes and looks a program draws its icons in are kept once made.
        const quint64 key = quint64(quint32(size.width())) << 32 |
                            quint64(quint16(size.height())) << 8 | quint64(mode);
        if (const auto made = made_.constFind(key); made != made_.constEnd()) return *made;
        QPixmap picture = Picture(size);
        if (picture.isNull()) return picture;
        const QSize fitted = actualSize(size, mode, QIcon::Off);
        if (picture.size() != fitted)
            picture = picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            // Disabled and selected icons look as the style makes them of the normal one.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            if (QStyle* style = QApplication::style())
                picture = style->generatedIconPixmap(mode, picture, &option);
        }
        made_.insert(key, picture);
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        if (picture.isNull()) return;
        picture.setDevicePixelRatio(ratio);
        const QSizeF shown = picture.deviceIndependentSize();
        painter->drawPixmap(QRectF(rect).center() - QPointF(shown.width(), shown.height()) / 2,
                            picture);
    }

    QString key() const override { return QStringLiteral("FileIconEngine"); }

  private:
    // The side of the picture that serves a request of this size.
    int Side(const QSize& size) const {
        return !twice_.isEmpty() && std::max(size.width(), size.height()) > kIconSize
                   ? 2 * kIconSize
                   : kIconSize;
    }
    QPixmap Picture(const QSize& size) {
        const bool large = Side(size) > kIconSize;
        QPixmap& picture = large ? large_ : normal_;
        if (picture.isNull()) picture.load(large ? twice_ : path_, "PNG");
        return picture;
    }

    QString path_, twice_;
    bool exists_;
    QPixmap normal_, large_;
    QHash<quint64, QPixmap> made_;
};

}  // namespace

QIcon ToolBarIcon(const QString& path) {
    QString twice;
    if (path.endsWith(QLatin1String(".png"))) {
        twice = path.chopped(4) + QStringLiteral("@2x.png");
        if (!QFile::exists(twice)) twice.clear();
    }
    return QIcon(new FileIconEngine(path, twice));
}

QToolButton* AddToolBarButton(QToolBar* bar, const QString& name, const QString& icon,
                              const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(ToolBarIcon(icon));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(37, 36);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

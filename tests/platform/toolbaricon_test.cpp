#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "toolbarbutton.h"

namespace {

void Save(const QString& path, int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

QColor Centre(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

// An icon reads its pictures when it is first drawn (they may appear after it is made), the one
// of the size drawn: the 30-pixel picture, its "@2x" twin for larger sizes, smaller sizes scaled
// down, and a disabled look made by the style.
TEST(ToolBarIcon, ReadsThePictureOfTheSizeDrawnWhenItIsDrawn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tool.png");
    const QString twice = dir.filePath("tool@2x.png");
    Save(twice, 60, Qt::blue);  // the twin is looked for when the icon is made
    const QIcon icon = ToolBarIcon(path);
    Save(path, 30, Qt::red);

    EXPECT_EQ(icon.actualSize(QSize(30, 30)), QSize(30, 30));
    EXPECT_EQ(icon.actualSize(QSize(100, 100)), QSize(60, 60));
    const QPixmap normal = icon.pixmap(QSize(30, 30));
    EXPECT_EQ(normal.size(), QSize(30, 30));
    EXPECT_EQ(Centre(normal), QColor(Qt::red));
    const QPixmap large = icon.pixmap(QSize(60, 60));
    EXPECT_EQ(large.size(), QSize(60, 60));
    EXPECT_EQ(Centre(large), QColor(Qt::blue));
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    const QPixmap disabled = icon.pixmap(QSize(30, 30), QIcon::Disabled);
    EXPECT_EQ(disabled.size(), QSize(30, 30));
    EXPECT_NE(Centre(disabled), QColor(Qt::red)) << "a disabled icon looks as the normal one";

    QImage canvas(50, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 50, 40));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(25, 20), QColor(Qt::blue)) << "drawn larger than 30 px: the twin";
    EXPECT_EQ(canvas.pixelColor(2, 20), QColor(Qt::white)) << "a square centred in its rectangle";
}

TEST(ToolBarIcon, WithoutATwinOrAPictureItStaysSmallOrEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath("alone.png");
    Save(path, 30, Qt::green);
    const QIcon alone = ToolBarIcon(path);
    EXPECT_EQ(alone.pixmap(QSize(60, 60)).size(), QSize(30, 30));
    EXPECT_EQ(alone.availableSizes(), (QList<QSize>{QSize(30, 30)}));

    const QIcon missing = ToolBarIcon(dir.filePath("missing.png"));
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(missing.pixmap(QSize(30, 30)).isNull());
    QImage canvas(30, 30, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    missing.paint(&painter, QRect(0, 0, 30, 30));  // draws nothing, and does not fail
}

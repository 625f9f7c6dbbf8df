#include <gtest/gtest.h>

#include "imagecanvas.h"

namespace {

QImage Speckled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255));
    return image;
}

}  // namespace

TEST(ImageCanvas, NotXorDrawingTwiceRestoresEveryPixel) {
    ImageCanvas canvas;
    const QImage original = Speckled(120, 90);
    canvas.SetPicture(original);
    canvas.SetPenMode(ImageCanvas::PenMode::NotXor);
    canvas.SetPenWidth(2);
    canvas.DrawLine({5, 5}, {110, 80});
    canvas.DrawEllipse(QRect(40, 30, 5, 5));
    EXPECT_NE(canvas.Picture(), original);
    canvas.DrawEllipse(QRect(40, 30, 5, 5));
    canvas.DrawLine({5, 5}, {110, 80});
    EXPECT_EQ(canvas.Picture(), original);
}

TEST(ImageCanvas, CopyModeDrawsThePenColourAndKeepsTheSize) {
    ImageCanvas canvas;
    canvas.SetPicture(Speckled(50, 40));
    EXPECT_EQ(canvas.size(), QSize(50, 40));
    canvas.SetPenColor(Qt::red);
    canvas.SetPenMode(ImageCanvas::PenMode::Copy);
    canvas.DrawLine({0, 10}, {49, 10});
    EXPECT_EQ(canvas.Picture().pixel(25, 10), qRgb(255, 0, 0));
    canvas.ClearPicture();
    EXPECT_FALSE(canvas.HasPicture());
    EXPECT_EQ(canvas.size(), QSize(1, 1));
}

TEST(ImageCanvas, AStrokeOnALargePictureMarksOnlyItsOwnRectangle) {
    ImageCanvas canvas;
    canvas.SetPicture(QImage(4000, 3000, QImage::Format_RGB32));
    canvas.SetPenWidth(2);
    canvas.DrawLine({100, 100}, {140, 120});
    const QRect dirty = canvas.LastDirtyRect();
    EXPECT_TRUE(dirty.contains(QRect(100, 100, 41, 21)));
    EXPECT_LE(dirty.width() * dirty.height(), 60 * 40);
}

TEST(ImageCanvas, IndexedPicturesCanBeDrawnOn) {
    QImage indexed(16, 16, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(200, 200, 200)});
    indexed.fill(1);
    ImageCanvas canvas;
    canvas.SetPicture(indexed);
    canvas.SetPenColor(Qt::red);
    canvas.DrawLine({0, 0}, {15, 0});
    EXPECT_EQ(canvas.Picture().pixel(8, 0), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.Picture().pixel(8, 8), qRgb(200, 200, 200));
}

/*
 * Draws on an ImageCanvas, sends it mouse events and compares its picture, size and grabbed
 * contents with what the picture's pixels predict. Drawing calls and the MouseDown signal use
 * picture coordinates, while events, sizes, grabs and the loupe rectangle are in widget pixels, so
 * the zoom tests convert between the two. A QApplication must exist before a canvas is built, and
 * the pixel comparisons need a device pixel ratio of 1.
 */
#include "imagecanvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// 7 and 13 are odd, so red does not repeat within 256 columns nor green within 256 rows. In
// pictures up to that size each pixel has its own colour, and a shift by a single pixel is
// noticed.
QImage Speckled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255));
    return image;
}

}  // namespace

TEST(ImageCanvas, NotXorDrawingTwiceRestoresEveryPixel) {
    ImageCanvas canvas;
    const QImage original = Speckled(120, 90);
    canvas.SetPicture(original);
    // This mode stores not(pen xor pixel). Applying it again with the same pen gives the old pixel
    // back, which is how a temporary shape is removed without a saved copy.
    canvas.SetPenMode(ImageCanvas::PenMode::NotXor);
    canvas.SetPenWidth(2);
    canvas.DrawLine({5, 5}, {110, 80});
    canvas.DrawEllipse(QRect(40, 30, 5, 5));
    // Shows that the strokes did change something; otherwise the comparison at the end would also
    // pass if nothing were drawn.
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
    // Without a picture the widget shrinks to one pixel, not to an empty size.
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
    // The line itself covers 41 x 21 pixels. The limit of 2400 leaves room for the pen width and a
    // margin, but is far below the 12 million pixels of the picture.
    EXPECT_LE(dirty.width() * dirty.height(), 60 * 40);
}

TEST(ImageCanvas, IndexedPicturesCanBeDrawnOn) {
    // QPainter cannot paint on an indexed image, so the canvas has to convert it. Untouched pixels
    // must keep their palette colour, here entry 1.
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

TEST(ImageCanvas, ZoomedMouseEventsArrivePictureCoordinatesAndTheViewShowsThosePixels) {
    ImageCanvas canvas;
    const QImage picture = Speckled(40, 30);
    canvas.SetPicture(picture);
    canvas.SetZoom(4.0);
    EXPECT_EQ(canvas.size(), QSize(160, 120));
    QList<QPoint> pressed;
    QObject::connect(
        &canvas, &ImageCanvas::MouseDown,
        [&pressed](QPoint at, Qt::MouseButton, Qt::KeyboardModifiers) { pressed << at; });
    canvas.show();
    // Grabbed before the red stroke below, so it can be compared with the unchanged picture.
    const QImage shown = canvas.grab().toImage();
    // The points lie on both sides of a pixel edge: at zoom 4, widget x = 3 still belongs to
    // picture column 0 and x = 4 begins column 1. (159, 119) is the last widget pixel and maps to
    // (39, 29).
    for (QPoint widget :
         {QPoint(1, 0), QPoint(3, 3), QPoint(4, 3), QPoint(81, 45), QPoint(159, 119)}) {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, widget);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, widget);
        const QPoint expected(widget.x() / 4, widget.y() / 4);
        EXPECT_EQ(pressed.last(), expected) << widget.x() << "," << widget.y();
        EXPECT_EQ(shown.pixel(widget), picture.pixel(expected)) << "drawn under the pointer";
    }
    // A stroke repaints its zoomed rectangle only; drawing stays in picture pixels.
    canvas.SetPenColor(Qt::red);
    canvas.DrawLine({10, 10}, {12, 10});
    EXPECT_EQ(canvas.Picture().pixel(11, 10), qRgb(255, 0, 0));
    // 46 / 4 = 11 and 42 / 4 = 10, so this widget pixel shows the middle of the stroke.
    EXPECT_EQ(canvas.grab().toImage().pixel(46, 42), qRgb(255, 0, 0));
    // The zoom is kept for the next picture.
    canvas.SetPicture(Speckled(10, 10));
    EXPECT_EQ(canvas.size(), QSize(40, 40));
    canvas.SetZoom(0.25);
    EXPECT_EQ(canvas.size(), QSize(2, 2));  // pixels 2 and 6 of each row and column
}

TEST(ImageCanvas, TheLoupeMagnifiesThePixelUnderThePointerWhileEnabled) {
    ImageCanvas canvas;
    const QImage picture = Speckled(200, 150);
    canvas.SetPicture(picture);
    canvas.SetZoom(2.0);
    canvas.show();
    const QPoint pointer(101, 81);  // picture pixel (50, 40)
    QTest::mouseMove(&canvas, pointer);
    EXPECT_TRUE(canvas.LoupeRect().isEmpty()) << "off until a measuring tool asks for it";
    canvas.SetLoupeEnabled(true);
    QTest::mouseMove(&canvas, pointer);
    const QRect loupe = canvas.LoupeRect();
    ASSERT_FALSE(loupe.isEmpty());
    // The loupe keeps clear of the pointer, so it does not hide the place being aimed at.
    EXPECT_FALSE(loupe.contains(pointer));
    const QImage shown = canvas.grab().toImage();
    // The centre cell of the loupe shows the pixel the pointer is on; its neighbour one cell right
    // shows the next picture pixel.
    const QPoint cell = loupe.topLeft() + QPoint(kLoupeRadius, kLoupeRadius) * kLoupeMagnification +
                        QPoint(kLoupeMagnification / 2, kLoupeMagnification / 2);
    // The point is half a cell inside the centre cell, away from the cell's edges.
    EXPECT_EQ(shown.pixel(cell), picture.pixel(50, 40));
    EXPECT_EQ(shown.pixel(cell + QPoint(kLoupeMagnification, 0)), picture.pixel(51, 40));
    // Leaving the picture or switching it off hides it.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the effect can be checked at once.
    QApplication::sendEvent(&canvas, &leave);
    EXPECT_TRUE(canvas.LoupeRect().isEmpty());
    // Brings the pointer back over the picture, so that switching off is checked apart from
    // leaving.
    QTest::mouseMove(&canvas, pointer);
    canvas.SetLoupeEnabled(false);
    EXPECT_TRUE(canvas.LoupeRect().isEmpty());
}

TEST(ImageCanvas, EveryZoomShowsEachScreenPixelAsThePictureMapsIt) {
    const QImage picture = Speckled(37, 23);
    // Whole and broken factors, enlarging and reducing; with 37 x 23 pixels many of them give no
    // whole widget size, e.g. 37 x 0.67 = 24.79.
    for (double zoom : {0.25, 0.33, 0.67, 1.5, 2.0, 3.0, 8.0, 2.37}) {
        ImageCanvas canvas;
        canvas.SetPicture(picture);
        canvas.SetZoom(zoom);
        const QImage shown = canvas.grab().toImage();
        ASSERT_EQ(shown.size(), canvas.size()) << zoom;
        // The expectation uses the canvas's own mapping, so this checks that painting agrees with
        // it, not that the mapping itself is right.
        const ZoomMapping& m = canvas.Mapping();
        // The assertion ends the test at the first wrong pixel instead of reporting thousands.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.pixel(x, y), picture.pixel(m.ToPicture(QPoint(x, y))))
                    << zoom << " at " << x << "," << y;
    }
}

#include "zoommapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Zooms worth checking: the steps, and an odd factor such as "fit to window" gives.
const double kZooms[] = {0.25, 0.33, 0.5, 0.67, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 0.5417, 2.3};

QImage Numbered(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x, y, (x * 31 + y * 7) & 255));
    return image;
}

}  // namespace

TEST(ZoomMapping, AWidgetPixelShowsThePicturePixelUnderItsCentre) {
    const struct {
        double zoom;
        int widget;
        int picture;
    } cases[] =
        {
            {1.0, 0, 0},  {1.0, 57, 57},    {1.0, -3, -3}, {4.0, 0, 0},   {4.0, 3, 0},
            {4.0, 4, 1},  {4.0, 1603, 400}, {4.0, -1, -1}, {4.0, -4, -1}, {4.0, -5, -2},
            {8.0, 15, 1}, {0.25, 0, 2},     {0.25, 1, 6},  {0.5, 3, 7},   {1.5, 2, 1},
            {1.5, 3, 2},  {20.0, 9, 1},  // held at 800 %
        };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomMapping(c.zoom).ToPicture(c.widget), c.picture) << c.zoom << " " << c.widget;
    }
    // A mouse position inside a widget pixel belongs to that pixel.
    EXPECT_EQ(ZoomMapping(4.0).ToPicture(QPointF(7.9, 8.0)), QPoint(1, 2));
    EXPECT_EQ(ZoomMapping(4.0).ToPicture(QPointF(-0.5, 0.5)), QPoint(-1, 0));
}

TEST(ZoomMapping, WidgetRectanglesAndSizesAgreeWithThePixelRule) {
    for (double zoom : kZooms) {
        const ZoomMapping m(zoom);
        for (int p = -5; p < 200; ++p) {
            const int w = m.WidgetStart(p);
            ASSERT_GE(m.ToPicture(w), p) << zoom << " " << p;
            ASSERT_LT(m.ToPicture(w - 1), p) << zoom << " " << p;
        }
        // Every widget pixel of a picture rectangle shows a pixel inside it, and the pixels just
        // outside show pixels outside it.
        const QRect picture(QPoint(13, 7), QPoint(40, 29));
        const QRect widget = m.ToWidget(picture);
        ASSERT_FALSE(widget.isEmpty()) << zoom;
        for (int x = widget.left() - 1; x <= widget.right() + 1; ++x) {
            const bool inside = x >= widget.left() && x <= widget.right();
            EXPECT_EQ(m.ToPicture(x) >= 13 && m.ToPicture(x) <= 40, inside) << zoom << " " << x;
        }
        const QSize size = m.WidgetSize(QSize(800, 600));
        EXPECT_LT(m.ToPicture(size.width() - 1), 800) << zoom;
        EXPECT_GE(m.ToPicture(size.width()), 800) << zoom;
        EXPECT_LT(m.ToPicture(size.height() - 1), 600) << zoom;
        EXPECT_GE(m.ToPicture(size.height()), 600) << zoom;
    }
    EXPECT_EQ(ZoomMapping(0.25).WidgetSize({800, 600}), QSize(200, 150));
    EXPECT_EQ(ZoomMapping(4.0).WidgetSize({800, 600}), QSize(3200, 2400));
    EXPECT_EQ(ZoomMapping(0.25).WidgetSize({1, 1}), QSize(1, 1));
}

TEST(ZoomMapping, CentresAndShiftsScaleWithTheZoom) {
    const ZoomMapping m(4.0);
    EXPECT_EQ(m.CentreOf({10, 20}), QPointF(42, 82));
    EXPECT_EQ(m.WidgetDelta({-3, 5}), QPoint(-12, 20));
    EXPECT_EQ(ZoomMapping(0.25).WidgetDelta({4, -2}), QPoint(1, -1));  // -0.5 rounds away from 0
    EXPECT_EQ(m.PictureToWidget().map(QPointF(10.5, 20.5)), m.CentreOf({10, 20}));
}

TEST(ZoomMapping, RenderingShowsExactlyThePixelsTheMouseMapsTo) {
    const QImage picture = Numbered(60, 45);
    for (double zoom : kZooms) {
        const ZoomMapping m(zoom);
        // A repaint area straddling the picture's right and bottom edges.
        const QRect area(QPoint(m.WidgetStart(50) - 3, m.WidgetStart(30) - 2), QSize(37, 41));
        QImage out;
        RenderZoomed(picture, m, area, out);
        ASSERT_EQ(out.size(), area.size());
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const QPoint p = m.ToPicture(area.topLeft() + QPoint(x, y));
                const QRgb expected =
                    picture.rect().contains(p) ? picture.pixel(p) : qRgb(128, 128, 128);
                ASSERT_EQ(out.pixel(x, y), expected) << zoom << " at " << x << "," << y;
            }
    }
}

TEST(ZoomMapping, StepsGoFrom25To800PerCent) {
    const struct {
        double from, next, previous;
    } cases[] = {
        {1.0, 1.5, 0.67}, {0.25, 0.33, 0.25},  {8.0, 8.0, 6.0},
        {4.0, 6.0, 3.0},  {0.5417, 0.67, 0.5},  // from a fitted zoom to the neighbouring steps
        {2.3, 3.0, 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(NextZoomStep(c.from), c.next) << c.from;
        EXPECT_DOUBLE_EQ(PreviousZoomStep(c.from), c.previous) << c.from;
    }
    EXPECT_EQ(ZoomPercent(0.33), 33);
    EXPECT_EQ(ZoomPercent(4.0), 400);
}

TEST(ZoomMapping, FitShowsTheWholePictureWithinTheLimits) {
    EXPECT_DOUBLE_EQ(FitZoom({800, 600}, {1600, 900}), 1.5);
    EXPECT_DOUBLE_EQ(FitZoom({8000, 6000}, {1000, 1000}), 0.125 * 2);  // 0.125 is held at 25 %
    EXPECT_DOUBLE_EQ(FitZoom({2400, 1800}, {1200, 1200}), 0.5);
    EXPECT_DOUBLE_EQ(FitZoom({10, 10}, {1000, 1000}), 8.0);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0}, {1000, 1000}), 1.0);
    const double zoom = FitZoom({2400, 1800}, {1300, 900});
    const QSize shown = ZoomMapping(zoom).WidgetSize({2400, 1800});
    EXPECT_LE(shown.width(), 1300);
    EXPECT_LE(shown.height(), 900);
}

TEST(ZoomMapping, TheLoupeSitsBesideThePointerInsideTheVisibleArea) {
    const ZoomMapping m(4.0);
    const QRect visible(100, 50, 1000, 700);
    const int side = (2 * kLoupeRadius + 1) * kLoupeMagnification;
    // Free space: below and to the right of the pointer.
    LoupeLayout l = PlaceLoupe(m, {400, 300}, visible);
    EXPECT_EQ(l.source.center(), QPoint(100, 75));
    EXPECT_EQ(l.source.width(), 2 * kLoupeRadius + 1);
    EXPECT_EQ(l.target.size(), QSize(side, side));
    EXPECT_GT(l.target.left(), 400);
    EXPECT_GT(l.target.top(), 300);
    // Near the right and bottom edges it moves to the other side and never covers the pointer.
    l = PlaceLoupe(m, {1090, 740}, visible);
    EXPECT_TRUE(visible.contains(l.target));
    EXPECT_FALSE(l.target.contains(QPoint(1090, 740)));
    EXPECT_LT(l.target.right(), 1090);
    // A visible area smaller than the loupe: it keeps to the area's top-left corner.
    l = PlaceLoupe(m, {120, 60}, QRect(100, 50, 80, 80));
    EXPECT_EQ(l.target.topLeft(), QPoint(100, 50));
}

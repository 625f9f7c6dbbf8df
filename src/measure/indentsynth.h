#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <vector>

// Draws microscope-like pictures of one indentation of exactly known size on a polished surface,
// for trying and benchmarking the indentation detector. The same scene gives the same picture.

// A square-pyramid indentation seen from above: a square outline whose diagonal (tip to tip) is
// `diagonal` pixels, its first tip at `rotation` degrees from +x, pixel centres at integer
// coordinates. Drawing with Coverage puts the visible tips exactly where the diagonal puts them.
class PyramidOutline {
  public:
    PyramidOutline(QPointF centre, double diagonal, double rotation);

    // The tips in outline order.
    std::vector<QPointF> Tips() const;
    // The share of the unit pixel centred at (x, y) that lies inside the outline, computed as
    // the area of the pixel clipped by the square: 0 outside, 1 inside.
    double Coverage(double x, double y) const;
    // Distance from the outline's nearest edge line, pixels, negative inside.
    double EdgeDistance(double x, double y) const;
    // The face under a point (0..3) and its depth: 1 at the centre, 0 on the outline.
    int Face(double x, double y) const;
    double Depth(double x, double y) const;
    // The pixels with any share inside (not clipped to a picture).
    QRect PixelBounds() const;

  private:
    QPointF centre_;
    double half_;  // half the diagonal
    double cos_, sin_;
    double normalX_[4], normalY_[4], offset_[4];  // edge i: normal . p <= offset
};

struct IndentScene {
    int width = 640, height = 480;
    bool ball = false;    // a round imprint instead of a square pyramid
    bool present = true;  // false: the surface alone
    QPointF centre{320, 240};
    double size = 120;          // square: diagonal (tip to tip); ball: diameter; pixels
    double rotation = 0;        // degrees; the square's first tip at this angle from +x
    bool brightOnDark = false;  // the picture's contrast inverted (differential interference)
    double noise = 3;           // grey levels, standard deviation
    double blur = 0;            // pixels, Gaussian sigma (0: none)
    double unevenLight = 0;     // share of brightness lost from one side to the other, 0..0.6
    int scratches = 0;          // straight polishing scratches, some across the indentation
    int grainBoundaries = 0;    // thin crooked lines, some across the indentation
    bool colour = false;        // a tinted 32-bit picture instead of 8-bit grey
    double rim = 0;  // pixels: a band along the inside of the edge, darker than the faces
    uint32_t seed = 1;
};

QImage DrawIndentScene(const IndentScene& scene);

// The tips of the square pyramid in outline order.
std::vector<QPointF> SceneTips(const IndentScene& scene);

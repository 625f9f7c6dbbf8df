// Draws synthetic microscope images of polished specimens with indentations of known size, for
// trying the measuring tools. Deterministic: the same files every run.
//
//   samplegen <output folder>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <vector>

namespace {

// A small deterministic generator, so the pictures never change between builds.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {  // 0..1
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 24);
    }

  private:
    uint32_t state_;
};

// Grey polished steel: low-frequency shading, fine grain and a few polishing scratches.
QImage Surface(int width, int height, uint32_t seed) {
    Noise noise(seed);
    const int cw = width / 16 + 2, ch = height / 16 + 2;
    std::vector<double> coarse(size_t(cw) * ch);
    for (double& v : coarse) v = noise.Next();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double fx = x / 16.0, fy = y / 16.0;
            const int ix = int(fx), iy = int(fy);
            const double tx = fx - ix, ty = fy - iy;
            const double a = coarse[iy * cw + ix], b = coarse[iy * cw + ix + 1];
            const double c = coarse[(iy + 1) * cw + ix], d = coarse[(iy + 1) * cw + ix + 1];
            const double smooth = (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
            const double shade = 150 + 40 * smooth + 14 * (noise.Next() - 0.5) + 20.0 * x / width;
            const int g = std::clamp(int(shade), 0, 255);
            line[x] = qRgb(g, g, std::min(255, g + 6));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 14; ++i) {
        const int g = 120 + int(noise.Next() * 90);
        painter.setPen(QPen(QColor(g, g, g, 90), 0.6 + noise.Next()));
        const QPointF from(noise.Next() * width, noise.Next() * height);
        const double angle = -0.35 + noise.Next() * 0.2;
        const double length = 150 + noise.Next() * width;
        painter.drawLine(from, from + QPointF(qCos(angle) * length, qSin(angle) * length));
    }
    return image;
}

// A convex outline moved inwards by `width` along each side's normal.
QPolygonF Inset(const QPolygonF& outline, QPointF inside, double width) {
    const int n = outline.size();
    std::vector<QLineF> sides;
    for (int i = 0; i < n; ++i) {
        QLineF side(outline[i], outline[(i + 1) % n]);
        QLineF normal = side.normalVector().unitVector();
        QPointF shift = normal.p2() - normal.p1();
        // Point the normal into the outline.
        const QPointF mid = (side.p1() + side.p2()) / 2;
        if (QPointF::dotProduct(inside - mid, shift) < 0) shift = -shift;
        side.translate(shift * width);
        sides.push_back(side);
    }
    QPolygonF inner;
    for (int i = 0; i < n; ++i) {
        QPointF corner;
        sides[(i + n - 1) % n].intersects(sides[i], &corner);
        inner << corner;
    }
    return inner;
}

// An indentation: a dark rim along the inside of the outline, and within it dark faces shading
// towards the deepest point. The rim is painted first as the whole outline and the faces over it,
// so that only one antialiased edge meets the surface: two edges painted on the same line would
// darken its pixels twice and move the visible edge outwards.
void Indent(QImage& image, const QPolygonF& outline, QPointF deepest) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(35, 35, 38));
    painter.drawPolygon(outline);
    const QPolygonF inner = Inset(outline, deepest, 1.2);
    for (int i = 0; i < inner.size(); ++i) {
        const QPointF a = inner[i], b = inner[(i + 1) % inner.size()];
        QPolygonF face({a, b, deepest});
        QLinearGradient gradient((a + b) / 2, deepest);
        const int edge = 70 + 12 * (i % 2);
        gradient.setColorAt(0, QColor(edge, edge, edge + 4));
        gradient.setColorAt(1, QColor(28, 28, 32));
        painter.setBrush(gradient);
        painter.drawPolygon(face);
    }
}

void Save(const QImage& image, const QString& path) {
    if (!image.save(path, "JPEG", 92)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: samplegen <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const QPointF c(400, 300);

    // Square pyramid: diagonals of 120 pixels, turned slightly.
    {
        QImage image = Surface(800, 600, 11);
        const double r = 60, turn = qDegreesToRadians(4.0);
        QPolygonF outline;
        for (int i = 0; i < 4; ++i) {
            const double a = turn + i * M_PI / 2;
            outline << c + QPointF(qCos(a) * r, qSin(a) * r);
        }
        Indent(image, outline, c);
        Save(image, out.filePath("vickers-d120px.jpg"));
    }
    // Trihedral pyramid: equilateral, altitudes of 160 pixels.
    {
        QImage image = Surface(800, 600, 23);
        const double altitude = 160, r = altitude * 2 / 3;
        QPolygonF outline;
        for (int i = 0; i < 3; ++i) {
            const double a = -M_PI / 2 + i * 2 * M_PI / 3;
            outline << c + QPointF(qCos(a) * r, qSin(a) * r);
        }
        Indent(image, outline, c);
        Save(image, out.filePath("trihedral-h160px.jpg"));
    }
    // Rhombic pyramid: long diagonal 400 pixels, short one about a seventh of it.
    {
        QImage image = Surface(800, 600, 37);
        QPolygonF outline(
            {c + QPointF(-200, 0), c + QPointF(0, -28), c + QPointF(200, 0), c + QPointF(0, 28)});
        Indent(image, outline, c);
        Save(image, out.filePath("rhombic-l400px.jpg"));
    }
    // Bicylindrical tip: a lens 320 pixels long.
    {
        QImage image = Surface(800, 600, 41);
        QPainterPath lens;
        lens.moveTo(c + QPointF(-160, 0));
        lens.quadTo(c + QPointF(0, -70), c + QPointF(160, 0));
        lens.quadTo(c + QPointF(0, 70), c + QPointF(-160, 0));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient shade(c, 170);
        shade.setColorAt(0, QColor(30, 30, 34));
        shade.setColorAt(1, QColor(85, 85, 90));
        painter.setPen(QPen(QColor(35, 35, 38), 1.2));
        painter.setBrush(shade);
        painter.drawPath(lens);
        painter.end();
        Save(image, out.filePath("bicylinder-l320px.jpg"));
    }
    // Brinell ball: an imprint 200 pixels across.
    {
        QImage image = Surface(800, 600, 53);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The dark rim first as the whole circle, the shaded bottom over it (as for the pyramids).
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 33));
        painter.drawEllipse(c, 100, 100);
        QRadialGradient shade(c + QPointF(-25, -25), 120);
        shade.setColorAt(0, QColor(120, 120, 126));
        shade.setColorAt(1, QColor(40, 40, 44));
        painter.setBrush(shade);
        painter.drawEllipse(c, 98.5, 98.5);
        painter.end();
        Save(image, out.filePath("brinell-d200px.jpg"));
    }
    return 0;
}

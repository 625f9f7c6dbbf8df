// Renders an SVG picture of the program into a picture file at build time, so that the program
// shows its splash picture and toolbar icons without parsing and drawing SVG while it starts.
//   rasterize INPUT.svg OUTPUT.png [WIDTH] [--background=RRGGBB]
// WIDTH in pixels (the height follows the picture's proportions); without it, the picture's own
// size. Without a background the picture keeps its transparency; with one it is opaque.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    QStringList plain;
    QColor background;
    for (const QString& arg : args.mid(1)) {
        if (arg.startsWith(QStringLiteral("--background=")))  // RRGGBB, the "#" left out
            background = QColor(QLatin1Char('#') + arg.mid(13).remove(QLatin1Char('#')));
        else
            plain << arg;
    }
    if (plain.size() < 2) {
        std::fprintf(stderr,
                     "usage: rasterize INPUT.svg OUTPUT.png [WIDTH] [--background=RRGGBB]\n");
        return 2;
    }
    QSvgRenderer renderer(plain[0]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rasterize: %s is not a picture\n", qPrintable(plain[0]));
        return 1;
    }
    QSize size = renderer.defaultSize();
    if (plain.size() > 2) {
        const int width = plain[2].toInt();
        if (width <= 0 || size.isEmpty()) {
            std::fprintf(stderr, "rasterize: bad width %s\n", qPrintable(plain[2]));
            return 2;
        }
        size = QSize(width, qMax(1, qRound(double(width) * size.height() / size.width())));
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (background.isValid()) image = image.convertToFormat(QImage::Format_RGB32);
    if (!image.save(plain[1], "PNG")) {
        std::fprintf(stderr, "rasterize: cannot write %s\n", qPrintable(plain[1]));
        return 1;
    }
    return 0;
}

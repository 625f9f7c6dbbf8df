#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

// One drawing operation on the image control's canvas, described as data so that the logic can be
// tested without a window and a widget replays it with the canvas's own calls. Coordinates are
// picture pixels; rectangles are inclusive (QRect(topLeft, bottomRight)).
struct OverlayCommand {
    enum class Shape {
        Line,      // points[0] to points[1]
        Ellipse,   // the outline fitting `rect`
        Polygon,   // closed outline through `points`
        FillRect,  // `rect` filled with `colour`, no outline
        Text,      // `text` with its cell's top-left corner at points[0], in `colour` on white
    };
    enum class PenMode { Copy, NotXor };

    // A pen width of 0 keeps whatever width the previous drawing left on the canvas.
    static constexpr int kKeepPenWidth = 0;

    Shape shape = Shape::Line;
    PenMode mode = PenMode::Copy;
    int penWidth = 1;
    QColor colour;
    std::vector<QPoint> points;
    QRect rect;
    QString text;
};

using OverlayCommands = std::vector<OverlayCommand>;

/*
 * Draws one list of overlay commands in two ways: onto the image canvas, or over a zoomed view
 * through a painter. Both walk the list in order and switch on the shape. The canvas route sets
 * the canvas's own pen and leaves it as the last command set it; the painter route maps picture
 * points to widget pixels and restores the painter's state. Fills and text appear on the canvas
 * route alone.
 */
#include "overlayreplay.h"

#include <QFontMetrics>
#include <QPainter>

#include "imagecanvas.h"
#include "zoommapping.h"

void ReplayOverlay(ImageCanvas& canvas, const OverlayCommands& commands) {
    for (const OverlayCommand& c : commands) {
        canvas.SetPenMode(c.mode == OverlayCommand::PenMode::NotXor ? ImageCanvas::PenMode::NotXor
                                                                    : ImageCanvas::PenMode::Copy);
        // A command with kKeepPenWidth inherits the width set before it, so the order of commands
        // matters.
        if (c.penWidth != OverlayCommand::kKeepPenWidth) canvas.SetPenWidth(c.penWidth);
        canvas.SetPenColor(c.colour);
        switch (c.shape) {
            case OverlayCommand::Shape::Line:
                if (c.points.size() >= 2) canvas.DrawLine(c.points[0], c.points[1]);
                break;
            case OverlayCommand::Shape::Ellipse:
                canvas.DrawEllipse(c.rect);
                break;
            case OverlayCommand::Shape::Polygon:
                canvas.DrawPolygon(QPolygon(QList<QPoint>(c.points.begin(), c.points.end())));
                break;
            case OverlayCommand::Shape::FillRect:
                canvas.FillRect(c.rect, c.colour);
                break;
            case OverlayCommand::Shape::Text: {
                if (c.points.empty()) break;
                const QFontMetrics metrics(canvas.font());
                const QPoint topLeft = c.points[0];
                canvas.FillRect(
                    QRect(topLeft, QSize(metrics.horizontalAdvance(c.text), metrics.height())),
                    Qt::white);
                // Text is drawn in copy mode even for a NotXor command; the next command sets its
                // own mode again.
                canvas.SetPenMode(ImageCanvas::PenMode::Copy);
                // The point is the text's top-left, so the ascent is added to reach the baseline:
                // top 20 with an ascent of 12 draws at 32.
                canvas.DrawText(topLeft + QPoint(0, metrics.ascent()), c.text, canvas.font());
                break;
            }
        }
    }
}

void PaintOverlay(QPainter& painter, const ZoomMapping& mapping, const OverlayCommands& commands) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const OverlayCommand& c : commands) {
        // The command's mode and pen width are ignored here.
        painter.setPen(QPen(c.colour, 2));
        switch (c.shape) {
            case OverlayCommand::Shape::Line:
                if (c.points.size() >= 2)
                    painter.drawLine(mapping.CentreOf(c.points[0]), mapping.CentreOf(c.points[1]));
                break;
            case OverlayCommand::Shape::Ellipse: {
                // At least a few widget pixels across, so that a mark never shrinks to a dot.
                const QPointF centre = mapping.CentreOf(c.rect.center());
                // Radii scale with the zoom but stop at 4: a width of 10 at zoom 0.5 gives 2.5,
                // raised to 4; a width of 40 at zoom 2 gives 40.
                const double rx = std::max(4.0, c.rect.width() / 2.0 * mapping.Zoom());
                const double ry = std::max(4.0, c.rect.height() / 2.0 * mapping.Zoom());
                painter.drawEllipse(centre, rx, ry);
                break;
            }
            case OverlayCommand::Shape::Polygon: {
                QPolygonF polygon;
                for (QPoint p : c.points) polygon << mapping.CentreOf(p);
                painter.drawPolygon(polygon);
                break;
            }
            case OverlayCommand::Shape::FillRect:
            case OverlayCommand::Shape::Text:
                break;  // part of the picture only
        }
    }
    painter.restore();
}

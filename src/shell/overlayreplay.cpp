#include "overlayreplay.h"

#include <QFontMetrics>

#include "imagecanvas.h"

void ReplayOverlay(ImageCanvas& canvas, const OverlayCommands& commands) {
    for (const OverlayCommand& c : commands) {
        canvas.SetPenMode(c.mode == OverlayCommand::PenMode::NotXor ? ImageCanvas::PenMode::NotXor
                                                                    : ImageCanvas::PenMode::Copy);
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
                canvas.FillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(c.text), metrics.height())),
                                Qt::white);
                canvas.SetPenMode(ImageCanvas::PenMode::Copy);
                canvas.DrawText(topLeft + QPoint(0, metrics.ascent()), c.text, canvas.font());
                break;
            }
        }
    }
}

#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <vector>

// Finds the outline of one indentation around a point the operator clicked inside it.
//
// The detector looks only at a neighbourhood of the click, grown until it holds the whole
// indentation. It accepts dark indentations on a bright surface and bright ones on a dark surface,
// at any rotation, on 8-bit grey or colour pictures. It prefers to find nothing over giving an
// outline it is not sure of: every result either passes all its checks or is "не найдено".

enum class IndentShape {
    SquarePyramid,  // four tips of a square outline
    Ball,           // a round imprint
};

struct IndentDetection {
    bool found = false;
    // SquarePyramid: the four tips in outline order (each next to the previous one).
    // Ball: three points on the edge, about 120 degrees apart.
    std::vector<QPointF> points;
    // Ball: the fitted circle (centre and diameter, pixels).
    QPointF centre;
    double diameter = 0;
    // 0..1; the share of the edge that follows the fitted outline, lowered by any misfit.
    double confidence = 0;
    // Why nothing was found, for the status line.
    QString reason;
};

// Points are picture pixels (x right, y down, pixel centres at integer coordinates).
IndentDetection DetectIndentation(const QImage& picture, QPointF click, IndentShape shape);

// The status line text of a detection: the confidence in per cent, or why nothing was found.
QString DetectionStatusText(const IndentDetection& detection);

#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>

#include "reportcomposer.h"

class Prompter;
class QChartView;
class QWidget;

// The chart as the report shows it: drawn on a white background at the size it has on the
// screen (a chart never laid out gets 640 x 400); the chart on the screen keeps its colours.
QImage ChartPictureOnWhite(QChartView& chart);

// Writes the report, saves it in `folder` as a new "Автоотчёт Kelvane" document and opens it with
// `open` (the desktop's word processor in the program). A progress bar shows under `parent`
// while the report is built. Every failure is shown through the prompter in an "Ошибка" box.
// Returns the path of the report saved, empty when none was.
QString MakeReport(const ReportOptions& options, const ReportSources& sources,
                   const QString& folder, Prompter& prompter,
                   const std::function<bool(const QUrl&)>& open, QWidget* parent);

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <vector>

#include "labserver.h"

// The rows found in the laboratory database as the window shows them and the CSV export writes
// them: station, method, date and time, the particulars, hardness, load, scale, µm per pixel,
// image.
QStringList LabRowHeaders();
QStringList LabRowFields(const LabServer::Row& row);

// The method's name as the toolbar calls it.
QString MethodTitle(IndenterKind kind);

// A UTF-8 CSV file (with its byte-order mark) as the results export makes it: a heading block
// (title, the search, the date of the export), an empty line, the rows under their headers, an
// empty line and the count. Semicolons, decimal commas.
QByteArray LabRowsCsv(const std::vector<LabServer::Row>& rows, const LabServer::Search& search,
                      const QDateTime& exportedAt);

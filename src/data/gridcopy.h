#pragma once

#include <QModelIndexList>
#include <QString>

class QAbstractItemModel;

// The cells as tab-separated text for a spreadsheet: a line of the column headers, then one line
// per row that has a selected cell, over the columns that have one; a cell of those rows and
// columns that is not selected stays empty. Texts are as shown, tabs and line breaks in them
// become spaces. Empty when nothing is selected.
QString SelectionAsTsv(const QAbstractItemModel& model, const QModelIndexList& selected);

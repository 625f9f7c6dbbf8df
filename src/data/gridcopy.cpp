/*
 * Reduces a selection of any shape to its sorted distinct rows and columns plus a set of the cells
 * chosen, then walks that grid so that every line has the same number of tabs.
 */
#include "gridcopy.h"

#include <QAbstractItemModel>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

QString Plain(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

}  // namespace

QString SelectionAsTsv(const QAbstractItemModel& model, const QModelIndexList& selected) {
    std::vector<int> rows, columns;
    QSet<quint64> cells;
    for (const QModelIndex& index : selected) {
        // Row and column numbers of another model, such as a proxy, would address the wrong cells
        // here.
        if (!index.isValid() || index.model() != &model) continue;
        rows.push_back(index.row());
        columns.push_back(index.column());
        // Row in the high half, column in the low: row 2, column 3 gives 0x200000003. The look-up
        // below must build the same key.
        cells.insert(quint64(quint32(index.row())) << 32 | quint32(index.column()));
    }
    if (cells.isEmpty()) return {};
    for (std::vector<int>* list : {&rows, &columns}) {
        std::sort(list->begin(), list->end());
        // std::unique drops only neighbouring duplicates, so the sort must come first.
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    QString text;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c) text += QLatin1Char('\t');
        text += Plain(model.headerData(columns[c], Qt::Horizontal, Qt::DisplayRole).toString());
    }
    text += QLatin1Char('\n');
    for (int row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) text += QLatin1Char('\t');
            if (cells.contains(quint64(quint32(row)) << 32 | quint32(columns[c])))
                text += Plain(model.data(model.index(row, columns[c]), Qt::DisplayRole).toString());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

/*
 * Serves the results grid from the data of one refresh. SetResults takes over the values, and the
 * view then asks for cells and headers by index. Columns run in three parts: the record number,
 * the value columns, then the detail texts, so an index is shifted before it reaches the stored
 * vectors.
 */
#include "resultsmodel.h"

#include <QColor>

#include "numberformat.h"

void ResultsTableModel::SetResults(ResultsView& view) {
    // The swap happens between begin and end of the reset, so attached views drop their old
    // indexes and ask for the new row and column counts.
    beginResetModel();
    headers_ = view.headers;
    detailHeaders_ = view.detailHeaders;
    details_ = std::move(view.details);
    view.details.clear();
    columns_ = std::move(view.columns);
    // A moved-from vector has an unspecified content; clearing leaves the caller's view definitely
    // empty.
    view.columns.clear();
    inTable_ = view.inTable;
    convertedColumn_ = view.convertedColumn;
    rows_ = static_cast<int>(view.count);
    endResetModel();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_;
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size() + detailHeaders_.size());
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    const int row = index.row();
    if (index.column() >= headers_.size()) {
        if (role != Qt::DisplayRole) return {};
        const qsizetype detail = index.column() - headers_.size();
        // A record may have no detail texts or fewer than there are headers; its cells show empty.
        if (row >= static_cast<int>(details_.size()) || detail >= details_[row].size())
            return QString();
        return details_[row][detail];
    }
    // The number column becomes -1, the first value column 0.
    const int column = index.column() - 1;
    // The test for column >= 0 matters: without conversion convertedColumn_ is -1 and would match
    // the number column.
    const bool outside = column >= 0 && column == convertedColumn_ &&
                         row < static_cast<int>(inTable_.size()) && !inTable_[row];
    switch (role) {
        case Qt::DisplayRole:
            if (column < 0) return QString::number(row + 1);
            return FormatNumber(columns_[column][row], -1);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return outside ? QVariant(QColor(0xC0, 0x50, 0x00)) : QVariant();
        case Qt::ToolTipRole:
            return outside ? QVariant(QStringLiteral("вне таблицы")) : QVariant();
        default:
            return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section >= 0 && section < headers_.size()) return headers_[section];
    // With 5 result headers, section 6 is detail 1; a negative section stays negative and is
    // refused below.
    const qsizetype detail = section - headers_.size();
    return detail >= 0 && detail < detailHeaders_.size() ? QVariant(detailHeaders_[detail])
                                                         : QVariant();
}

#pragma once

#include <QAbstractTableModel>

#include "results.h"

// The results grid over the values of one refresh; cells are formatted only when shown.
class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the values of a refresh (the view keeps its other fields).
    void SetResults(ResultsView& view);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    std::vector<std::vector<float>> columns_;
    std::vector<char> inTable_;
    int convertedColumn_ = -1;
    int rows_ = 0;
};

#pragma once

#include <QAbstractTableModel>

#include "results.h"

// The results grid over the values of one refresh; cells are formatted only when shown.
class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the values and details of a refresh (the view keeps its other fields).
    void SetResults(ResultsView& view);
    // The columns of the results themselves, "№№" included; the detail columns follow them.
    int ResultColumnCount() const { return static_cast<int>(headers_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QStringList headers_;
    QStringList detailHeaders_;
    std::vector<QStringList> details_;
    std::vector<std::vector<float>> columns_;
    std::vector<char> inTable_;
    int convertedColumn_ = -1;
    int rows_ = 0;
};

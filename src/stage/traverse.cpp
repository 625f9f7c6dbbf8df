/*
 * Keeps each matrix cell's outcome in one flat array, row by row, with running counts beside it,
 * and works out the positions a focus search visits. After Reset only Set changes cells and
 * counts, so the two stay in step.
 */
#include "traverse.h"

#include <algorithm>
#include <cmath>

void TraverseTally::Reset(int columns, int rows) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    measured_ = refused_ = 0;
    cells_.assign(size_t(columns_) * size_t(rows_), Cell::Waiting);
}

void TraverseTally::Set(int column, int row, Cell cell) {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
    // Cells count from 1: with 5 columns, column 2 of row 3 is index 2 * 5 + 1 = 11.
    Cell& at = cells_[size_t(row - 1) * size_t(columns_) + size_t(column - 1)];
    // The old outcome leaves its count before the new one enters, so setting a cell twice does not
    // count it twice.
    if (at == Cell::Measured) --measured_;
    if (at == Cell::Refused) --refused_;
    at = cell;
    if (cell == Cell::Measured) ++measured_;
    if (cell == Cell::Refused) ++refused_;
}

TraverseTally::Cell TraverseTally::At(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return Cell::Waiting;
    return cells_[size_t(row - 1) * size_t(columns_) + size_t(column - 1)];
}

std::vector<std::pair<int, int>> TraverseTally::Refused() const {
    std::vector<std::pair<int, int>> refused;
    for (int row = 1; row <= rows_; ++row)
        for (int column = 1; column <= columns_; ++column)
            if (At(column, row) == Cell::Refused) refused.emplace_back(column, row);
    return refused;
}

QString TraverseTally::Progress() const {
    return QStringLiteral("Измерено %1 из %2").arg(measured_).arg(Total());
}

namespace {

std::vector<double> Around(double centre, double halfWidth, double step) {
    std::vector<double> positions;
    // Written as negations so that NaN also ends here, with the centre alone.
    if (!(step > 0) || !(halfWidth >= 0)) return {centre};
    // The small addend keeps a quotient just below a whole number from losing both end positions;
    // 40 / 10 gives n = 4, nine positions.
    const int n = int(std::floor(halfWidth / step + 1e-9));
    for (int i = -n; i <= n; ++i) positions.push_back(centre + i * step);
    return positions;
}

}  // namespace

std::vector<double> FocusSearch::CoarsePositions(double centre) const {
    return Around(centre, rangeUm, coarseStepUm);
}

std::vector<double> FocusSearch::FinePositions(double best) const {
    std::vector<double> fine = Around(best, coarseStepUm, fineStepUm);
    return fine;
}

/*
 * Keeps the score of a traverse, lays out the Z positions of a focus search and reads the
 * traverse's settings. The tally holds one cell per matrix point plus two running counts, and it
 * accepts nothing until Reset has given it a size. Both focus passes come from one helper, and the
 * settings reader calls the same two methods to count frames, so its limit follows the positions
 * actually generated.
 */
#include "traverse.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "stageini.h"

// Negative sizes become 0, which leaves no cell in range: Set then does nothing and At answers
// Waiting.
void TraverseTally::Reset(int columns, int rows) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    measured_ = refused_ = 0;
    cells_.assign(size_t(columns_) * size_t(rows_), Cell::Waiting);
}

void TraverseTally::Set(int column, int row, Cell cell) {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
    // Cells lie row by row from index 0, while columns and rows count from 1: with 3 columns,
    // column 2 of row 2 is index 3 + 1 = 4.
    Cell& at = cells_[size_t(row - 1) * size_t(columns_) + size_t(column - 1)];
    // The old verdict leaves its count before the new one enters, so setting a cell twice, or
    // changing its verdict, keeps Done from exceeding Total.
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
    // Written as negations so that a NaN also ends here, with the centre as the single position.
    if (!(step > 0) || !(halfWidth >= 0)) return {centre};
    // Bounded whatever the settings: a search is never more than a few hundred frames.
    const int n = int(std::min(std::floor(halfWidth / step + 1e-9), 200.0));
    // The 1e-9 above keeps a quotient rounded just below a whole number from losing a step at each
    // end. A half-width of 40 with step 10 gives n = 4, hence 9 positions from -40 to +40 about
    // the centre.
    for (int i = -n; i <= n; ++i) positions.push_back(centre + i * step);
    return positions;
}

}  // namespace

std::vector<double> FocusSearch::CoarsePositions(double centre) const {
    return Around(centre, rangeUm, coarseStepUm);
}

std::vector<double> FocusSearch::FinePositions(double best) const {
    // One coarse step to each side reaches the neighbouring coarse positions; steps of 10 and 2
    // give 11 positions.
    std::vector<double> fine = Around(best, coarseStepUm, fineStepUm);
    return fine;
}

namespace {

QString Number(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 6);
}

// One key of the section: nullopt when it is missing; otherwise its number, or a refusal.
struct KeyRead {
    const StageIni& ini;
    QStringList* refused;

    void Refuse(const char* key, const QString& value, const QString& bounds,
                const QString& kept) const {
        if (refused)
            refused->append(QStringLiteral("[Traverse] %1=%2: %3, взято %4")
                                .arg(QLatin1String(key), value, bounds, kept));
    }
    template <typename T>
    void Take(const char* key, T& target, double low, double high, const char* unit) const {
        const std::optional<QString> text = ini.Value(QStringLiteral("Traverse"), key);
        if (!text) return;
        const std::optional<double> value = StageIni::ParseFloat(*text);
        const QString bounds = QStringLiteral("допустимо от %1 до %2%3")
                                   .arg(Number(low), Number(high), QString::fromUtf8(unit));
        // The range is checked on the double, before the cast; an integer target also refuses a
        // fraction such as 0.5.
        if (!value || *value < low || *value > high ||
            (std::is_integral_v<T> && *value != std::trunc(*value))) {
            Refuse(key, text->left(20), bounds, Number(double(target)));
            return;
        }
        target = static_cast<T>(*value);
    }
};

}  // namespace

TraverseKeys ReadTraverseKeys(const StageIni& ini, const TraverseKeys& defaults,
                              QStringList* refused) {
    TraverseKeys s = defaults;
    const KeyRead read{ini, refused};
    read.Take("Settle", s.settleMs, 0, kMaxSettleMs, " мс");
    read.Take("FocusSettle", s.focusSettleMs, 0, kMaxSettleMs, " мс");
    // Goes through an int so that Take can apply its bounds and whole-number check to the flag.
    int focus = s.focusOn ? 1 : 0;
    read.Take("Focus", focus, 0, 1, "");
    s.focusOn = focus != 0;
    FocusSearch search = s.focus;
    read.Take("FocusRange", search.rangeUm, kMinFocusStepUm, kMaxFocusRangeUm, " мкм");
    read.Take("FocusCoarseStep", search.coarseStepUm, kMinFocusStepUm, kMaxFocusRangeUm, " мкм");
    read.Take("FocusFineStep", search.fineStepUm, kMinFocusStepUm, kMaxFocusRangeUm, " мкм");
    // The two passes of one point together.
    const size_t frames = search.CoarsePositions(0).size() + search.FinePositions(0).size();
    // The default 40, 10 and 2 make 9 + 11 = 20 frames; a range of 500 with the same steps makes
    // 101 + 11 = 112 and is refused.
    if (frames > size_t(kMaxFocusFrames)) {
        if (refused)
            refused->append(QStringLiteral("[Traverse] FocusRange=%1, FocusCoarseStep=%2, "
                                           "FocusFineStep=%3: %4 кадров на точку, допустимо до "
                                           "%5, взято %6, %7, %8")
                                .arg(Number(search.rangeUm), Number(search.coarseStepUm),
                                     Number(search.fineStepUm))
                                .arg(frames)
                                .arg(kMaxFocusFrames)
                                .arg(Number(defaults.focus.rangeUm),
                                     Number(defaults.focus.coarseStepUm),
                                     Number(defaults.focus.fineStepUm)));
        // All three values go back together, even those accepted singly; the waits and the focus
        // flag keep what was read.
        search = defaults.focus;
    }
    s.focus = search;
    return s;
}

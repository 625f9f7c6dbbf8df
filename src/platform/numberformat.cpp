#include "numberformat.h"

#include <locale.h>

#include <QLocale>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

QString DecimalSeparator() { return QLocale().decimalPoint(); }

// What a cell shows for a value that is not a number or is infinite: a dash, not "nan" or "inf".
const QString kNoNumber = QStringLiteral("—");

}  // namespace

QString FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return kNoNumber;
    decimals = std::clamp(decimals, 0, 9);
    long double scale = 1.0L;
    for (int i = 0; i < decimals; ++i) scale *= 10.0L;
    // A float times a power of ten up to 1e6 is exact in long double, so ties round as written.
    const long double scaled = std::roundl(static_cast<long double>(value) * scale);
    if (std::fabs(scaled) >= 9.0e18L) {
        QString text = QString::number(value, 'f', decimals);
        return text.replace(QLatin1Char('.'), DecimalSeparator());
    }
    const auto units = static_cast<int64_t>(scaled);
    const uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    const auto divisor = static_cast<uint64_t>(scale);
    QString text = units < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / divisor);
    if (decimals > 0) {
        text += DecimalSeparator();
        text += QString::number(magnitude % divisor).rightJustified(decimals, QLatin1Char('0'));
    }
    return text;
}

QString FormatNumber(float value, int code) {
    if (code >= -6 && code <= -1) return FormatFixed(value, -code);
    if (!std::isfinite(value)) return kNoNumber;
    const double truncated = std::trunc(static_cast<double>(value));
    if (std::fabs(truncated) >= 9.0e18) return QString::number(truncated, 'f', 0);
    return QString::number(static_cast<int64_t>(truncated));
}

std::optional<float> ParseDecimal(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace(',', '.');
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = bytes.constData();
    char* end = nullptr;
    const float value = strtof_l(begin, &end, cLocale);
    if (end == begin) return std::nullopt;
    return value;
}

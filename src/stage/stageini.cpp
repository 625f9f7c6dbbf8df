/*
 * Holds a settings file as a list of text lines and edits single lines in it, so comments, blank
 * lines and order survive a save. FromBytes decodes the bytes and notes the encoding and line end,
 * which ToBytes uses again on the way out. The typed readers all go through Value and then a
 * strict parser, falling back to the caller's default. WriteString scans in the same order as
 * Value, so a value written is the one read back, and it sets the flag that Save depends on.
 */
#include "stageini.h"

#include <QLocale>
#include <QStringDecoder>
#include <cmath>

#include "cp1251.h"
#include "filestore.h"

namespace {

// A settings file is small; anything beyond this is not one.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

// Tries the byte order mark first, then strict UTF-8, and takes Windows-1251 for the rest. Pure
// ASCII text leaves `utf8` false, so a Cyrillic value added later is saved as Windows-1251.
QString Decode(const QByteArray& bytes, bool& utf8, bool& bom) {
    QByteArray body = bytes;
    utf8 = bom = false;
    if (body.startsWith("\xEF\xBB\xBF")) {
        utf8 = bom = true;
        return QString::fromUtf8(body.mid(3));
    }
    bool ascii = true;
    for (char c : body)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        // One bad sequence rejects UTF-8 for the whole text. The Windows-1251 bytes of "Ось" start
        // with CE F1: CE opens a two-byte sequence that F1 cannot continue. Stateless makes a
        // sequence cut off at the end an error too, instead of holding it for a further call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (!decoder.hasError()) {
            utf8 = true;
            return text;
        }
    }
    return DecodeCp1251(body);
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QString> SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // Without a closing bracket the rest of the line is the name, so "[Axis" and "[ Axis ] text"
    // both give "Axis".
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

}  // namespace

StageIni StageIni::Load(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileHead(path, kMaxIniBytes);
    return bytes ? FromBytes(*bytes) : StageIni();
}

StageIni StageIni::FromBytes(const QByteArray& bytes) {
    StageIni ini;
    QString text = Decode(bytes, ini.utf8_, ini.bom_);
    // One CRLF anywhere makes CRLF the line end of the whole file on saving; empty input keeps the
    // CRLF default.
    if (!bytes.isEmpty() && !bytes.contains("\r\n")) ini.lineEnd_ = QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty text still gives one empty line, and text ending in a line break gives a last empty
    // one; WriteString allows for both.
    ini.lines_ = text.split(QLatin1Char('\n'));
    return ini;
}

namespace {

// The key of a "key=value" line, or an empty string.
QString KeyOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';'))) return QString();
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // Position 0 is refused as well as -1, so "=5" has no key. Only the first sign splits the
    // line: "a=b=c" has the key "a".
    return equals <= 0 ? QString() : trimmed.left(equals).trimmed();
}

}  // namespace

std::optional<QString> StageIni::Value(const QString& section, const QString& key) const {
    bool inSection = false;
    for (const QString& line : lines_) {
        if (const std::optional<QString> name = SectionName(line)) {
            // A later section of the same name switches the search on again, so a key missing from
            // the first one is still found there.
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const QString name = KeyOf(line);
        if (name.isEmpty() || name.compare(key, Qt::CaseInsensitive) != 0) continue;
        const QString trimmed = line.trimmed();
        QString value = trimmed.mid(trimmed.indexOf(QLatin1Char('=')) + 1).trimmed();
        // The size test keeps a lone quote character from being taken for an enclosing pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

QString StageIni::ReadString(const QString& section, const QString& key,
                             const QString& fallback) const {
    return Value(section, key).value_or(fallback);
}

int32_t StageIni::ReadInteger(const QString& section, const QString& key, int32_t fallback) const {
    const std::optional<QString> text = Value(section, key);
    if (!text) return fallback;
    return ParseInteger(*text).value_or(fallback);
}

double StageIni::ReadFloat(const QString& section, const QString& key, double fallback) const {
    const std::optional<QString> text = Value(section, key);
    if (!text) return fallback;
    return ParseFloat(*text).value_or(fallback);
}

// The sign comes before the base prefix: "-0x10" gives -16 and "$FF" gives 255.
std::optional<int32_t> StageIni::ParseInteger(const QString& text) {
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    } else if (digits.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) return std::nullopt;
    // toLongLong accepts signs, blanks and prefixes of its own; checking each character first
    // refuses text such as "+-5".
    for (QChar c : digits) {
        const bool valid = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                      : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!valid) return std::nullopt;
    }
    bool ok = false;
    // The magnitude is read in 64 bits because 2147483648 must fit before the minus makes it the
    // lowest int32_t. "0xFFFFFFFF" is out of range and does not wrap to -1.
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    const qlonglong value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<double> StageIni::ParseFloat(const QString& text) {
    QString number = text.trimmed();
    // "1,5" and "1.5" read alike in any user locale. A comma is never a group separator: "1,234.5"
    // becomes "1.234.5" and is refused.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (number.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    // The text "inf" or "nan" can convert successfully, hence the separate test for a finite
    // value.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

void StageIni::WriteString(const QString& section, const QString& key, const QString& value) {
    // The value goes where Value() would find it.
    bool inSection = false;
    qsizetype insertAt = -1;  // after the last key of the first section of the name
    bool inFirst = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (const std::optional<QString> name = SectionName(lines_[i])) {
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            // `insertAt` is still negative only at the first section of the name, so later ones
            // never move the insertion point.
            inFirst = inSection && insertAt < 0;
            if (inFirst) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        const QString name = KeyOf(lines_[i]);
        if (name.isEmpty()) continue;
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps the file's spelling: writing 7 to "step" over "Step=5" gives "Step=7".
            const QString rewritten = name + QLatin1Char('=') + value;
            if (lines_[i].trimmed() != rewritten) {
                lines_[i] = rewritten;
                changed_ = true;
            }
            return;
        }
        // Moving past keys only puts a new one directly below the last key, above any blank lines
        // or comments that close the section.
        if (inFirst) insertAt = i + 1;
    }
    changed_ = true;
    const QString newLine = key + QLatin1Char('=') + value;
    if (insertAt >= 0) {
        lines_.insert(insertAt, newLine);
        return;
    }
    // A file that ends with a line break splits into a last empty line: keep it last.
    if (lines_.size() == 1 && lines_.first().isEmpty()) lines_.clear();
    // The lines "a=1" and "" become "a=1", the section, the key and "". Without a last empty line
    // one is appended, so the file ends with a line break either way.
    const bool trailingEmpty = !lines_.isEmpty() && lines_.last().isEmpty();
    const qsizetype at = trailingEmpty ? lines_.size() - 1 : lines_.size();
    lines_.insert(at, QLatin1Char('[') + section + QLatin1Char(']'));
    lines_.insert(at + 1, newLine);
    if (!trailingEmpty) lines_.append(QString());
}

QByteArray StageIni::ToBytes() const {
    const QString text = lines_.join(lineEnd_);
    if (utf8_) return (bom_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    return EncodeCp1251(text);
}

FileStatus StageIni::Save(const QString& path) const {
    // Save is const and leaves the flag set, so a second call after a change writes the file
    // again.
    if (!changed_) return {};
    return WriteWholeFile(path, ToBytes());
}

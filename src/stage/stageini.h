#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "filestore.h"

// The stage settings file "Stage.ini": sections and keys in the usual Windows form, names compared
// without regard to case. Reading never fails: a missing file reads as empty, and a value that is
// missing or does not parse whole gives the caller's default. Where a section or key appears twice
// the first occurrence in the file counts.
class StageIni {
  public:
    StageIni() = default;
    // A missing or unreadable file gives an empty one.
    static StageIni Load(const QString& path);
    // Windows-1251 text, or UTF-8 when the bytes are valid UTF-8 with a non-ASCII letter.
    static StageIni FromBytes(const QByteArray& bytes);

    // The value as written (blanks around it and one pair of enclosing quotes removed).
    std::optional<QString> Value(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // A whole decimal number (optional sign) or hexadecimal with "0x" or "$", within 32 bits.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t fallback) const;
    // A whole finite number written with a point or a comma.
    double ReadFloat(const QString& section, const QString& key, double fallback) const;

    static std::optional<int32_t> ParseInteger(const QString& text);
    static std::optional<double> ParseFloat(const QString& text);

    // Sets a value: the first line holding the key in a section of that name is rewritten (the
    // rest of the line's spelling kept), a missing key is added at the end of the first such
    // section, and a missing section is added at the end of the file. Writing the text a key
    // already has changes nothing.
    void WriteString(const QString& section, const QString& key, const QString& value);
    bool IsChanged() const { return changed_; }
    // The text in the file's own encoding and line ends (Windows-1251 and CRLF for a new file).
    QByteArray ToBytes() const;
    // Writes the file only when a value changed; the failure and its reason when writing failed.
    FileStatus Save(const QString& path) const;

  private:
    QStringList lines_;
    bool utf8_ = false;
    bool bom_ = false;
    QString lineEnd_ = QStringLiteral("\r\n");
    bool changed_ = false;
};

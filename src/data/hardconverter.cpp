/*
 * Keeps a list of table paths and one decoded table that all conversions share. ScanTables fills
 * the list, FillScaleList prunes it to the readable files, and SelectScale then loads the table to
 * use. That last call must precede ConvertValue, which takes the item only to tell "HV" from the
 * rest.
 */
#include "hardconverter.h"

#include <QDir>

#include "filestore.h"

void HardConverter::ScanTables(const QString& folder) {
    tableList_.clear();
    const QDir dir(folder);
    // An empty path would make QDir mean the current directory, which exists.
    if (folder.isEmpty() || !dir.exists()) return;
    // Without QDir::Hidden and QDir::System: ordinary files only. Sorted by name, as an NTFS
    // listing comes, so the scale list does not depend on the file system.
    const QStringList names =
        dir.entryList({QStringLiteral("*.cvh")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) tableList_ << dir.filePath(name);
}

QStringList HardConverter::FillScaleList() {
    QStringList scales{QStringLiteral("HV")};
    QStringList kept;
    for (const QString& path : std::as_const(tableList_)) {
        if (!LoadTableFile(path)) continue;
        // Path and name are added together: if the second of three files is unreadable, item 2 is
        // the third file in both lists.
        kept << path;
        scales << table_.name;
    }
    tableList_ = kept;
    return scales;
}

bool HardConverter::LoadTableFile(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileHead(path, ConversionTable::kFileSize);
    // The decoder gets a bare pointer without a length, so a short read must stop here.
    if (!bytes || bytes->size() < ConversionTable::kFileSize) return false;
    table_ = DecodeConversionTable(bytes->constData());
    return true;
}

bool HardConverter::SelectScale(int item) {
    if (item <= 0) return true;
    if (item <= tableList_.size() && LoadTableFile(tableList_[item - 1])) return true;
    table_ = ConversionTable{};
    return false;
}

float HardConverter::ConvertValue(float value, int item, bool& inTable) const {
    if (item <= 0) {
        inTable = true;
        return value;
    }
    return table_.Convert(value, inTable);
}

float HardConverter::ConvertValue(float value, int item) const {
    bool inTable = false;
    return ConvertValue(value, item, inTable);
}

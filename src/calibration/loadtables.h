#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "filestore.h"

class QComboBox;

inline constexpr int kMaxTableEntries = 100;
inline constexpr int kScaleNameBytes = 52;

// Test loads in kgf, file "Config/Strength.cfg".
struct LoadTable {
    static constexpr int kFileSize = 8 + kMaxTableEntries * 4;

    int32_t selectedIndex = 0;
    int32_t count = 0;
    std::array<float, kMaxTableEntries> loads{};
};
static_assert(LoadTable::kFileSize == 408);

// One named magnification scale: micrometres spanned by one image pixel.
struct ScaleEntry {
    static constexpr int kRecordSize = kScaleNameBytes + 4;

    QString name;  // at most 51 characters of code page 1251 in the file
    float micrometresPerPixel = 0.0f;
};
static_assert(ScaleEntry::kRecordSize == 56);

// File "Config/Scale.cfg".
struct ScaleTable {
    static constexpr int kFileSize = 8 + kMaxTableEntries * ScaleEntry::kRecordSize;

    int32_t selectedIndex = 0;
    int32_t count = 0;
    std::array<ScaleEntry, kMaxTableEntries> entries{};
};
static_assert(ScaleTable::kFileSize == 5608);

// Decoding takes only what the bytes hold soundly: the entries up to the stored count, or, when the
// count is out of range or past the end of the file, every whole entry the file holds; of those
// only the loads and scales that are positive finite numbers, in their order. The selected index
// follows its entry into the list (0 when it is empty). `damaged` (when given) tells whether
// anything was out of range, cut short or dropped.
LoadTable DecodeLoadTable(const QByteArray& bytes, bool* damaged = nullptr);
QByteArray EncodeLoadTable(const LoadTable& table);
ScaleTable DecodeScaleTable(const QByteArray& bytes, bool* damaged = nullptr);
QByteArray EncodeScaleTable(const ScaleTable& table);

// How reading a table file went: a missing file gives the empty table silently; an unreadable one
// (a folder, no access) gives the empty table with the reason; a damaged one what was sound in it.
struct TableFileRead {
    FilePresence presence = FilePresence::NotFound;
    FileStatus status;
    bool damaged = false;
};
LoadTable ReadLoadTable(const QString& path, TableFileRead* read = nullptr);
ScaleTable ReadScaleTable(const QString& path, TableFileRead* read = nullptr);
// Replaces the file only when it does not already hold exactly the encoded table.
FileStatus WriteLoadTable(const QString& path, const LoadTable& table);
FileStatus WriteScaleTable(const QString& path, const ScaleTable& table);

// Stable bubble sorts, ascending by value; selected indexes stay as they are.
void SortTables(LoadTable& loads, ScaleTable& scales);

// "0,098 кгс": the load with three decimals and the unit.
QString LoadItemText(float loadKgf);

// Editing the tables as the settings dialog does. Adding appends at position count and selects it
// (false when the table is full); deleting removes the entry at `index`, moves the following ones
// forward and steps a selected index above 0 back by one (false when there is no such entry).
bool AddLoad(LoadTable& table, float loadKgf);
bool DeleteLoad(LoadTable& table, int index);
bool AddScale(ScaleTable& table, const ScaleEntry& entry);
bool DeleteScale(ScaleTable& table, int index);

// A scale name as it can be stored: cut to 51 bytes of code page 1251.
QString StorableScaleName(const QString& name);

// "Объектив 40x (1:0,2500 мкм)": a scale as the settings dialog lists it.
QString ScaleLineText(const ScaleEntry& entry);

// Fills the toolbar selectors from the tables and selects their selected entries
// (an index outside a list selects nothing).
void FillSelectors(QComboBox& loadSelector, QComboBox& scaleSelector, const LoadTable& loads,
                   const ScaleTable& scales);

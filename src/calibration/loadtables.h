#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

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

// Decoding takes only what the bytes hold soundly: the count is clamped to 0..100 and to the whole
// entries present, the selected index into the list (0 when it is empty); missing bytes read as zero.
LoadTable DecodeLoadTable(const QByteArray& bytes);
QByteArray EncodeLoadTable(const LoadTable& table);
ScaleTable DecodeScaleTable(const QByteArray& bytes);
QByteArray EncodeScaleTable(const ScaleTable& table);

// A missing or unreadable file gives the empty table.
LoadTable ReadLoadTable(const QString& path);
ScaleTable ReadScaleTable(const QString& path);
bool WriteLoadTable(const QString& path, const LoadTable& table);
bool WriteScaleTable(const QString& path, const ScaleTable& table);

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

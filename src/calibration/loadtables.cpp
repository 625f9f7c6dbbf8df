/*
 * Keeps the tables of test loads and scales: converts them to and from fixed-size binary files,
 * edits them in memory and shows them in the selectors. Both formats start with the selected index
 * and the count, four bytes each, followed by 100 slots. Reading goes from a probe of the file
 * through a bounded read to a decoder that drops unsound entries. Writing encodes the whole table
 * and replaces the file only when the bytes differ. Loads and scales share the templates for
 * reading, sorting, adding and deleting, so a change there affects both.
 */
#include "loadtables.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <utility>

#include "binaryio.h"
#include "cp1251.h"
#include "filestore.h"
#include "numberformat.h"

namespace {

// The bytes padded with zeros to the record size: whatever the file lacks reads as zero.
QByteArray Padded(const QByteArray& bytes, int size) {
    // Bytes past the record size are cut off here, so the length of the padding below can't be
    // negative.
    QByteArray padded = bytes.left(size);
    padded.append(QByteArray(size - padded.size(), '\0'));
    return padded;
}

// How many entries to look at: the stored count as far as the file holds whole entries. A count
// out of range or past the end of the file marks the file damaged; then every entry the file can
// hold is looked at, and only the sound ones are kept.
int32_t EntriesToRead(int32_t stored, qsizetype bytesPresent, int entrySize, bool& damaged) {
    // The first 8 bytes are the header. A load file of 20 bytes holds (20 - 8) / 4 = 3 whole
    // entries; with a stored count of 5 it is marked damaged and 3 entries are looked at.
    const auto whole = static_cast<int32_t>(std::min<qsizetype>(
        std::max<qsizetype>(0, bytesPresent - 8) / entrySize, kMaxTableEntries));
    if (bytesPresent < 8 || stored < 0 || stored > whole) {
        damaged = true;
        return whole;
    }
    return stored;
}

// The finite check refuses infinity as well as NaN; the comparison alone would pass infinity.
bool SoundValue(float value) { return std::isfinite(value) && value > 0; }

// An empty table is handled first because std::clamp needs a lower bound that is not above the
// upper one, and count - 1 would be -1.
int32_t SoundSelection(int32_t stored, int32_t count) {
    return count == 0 ? 0 : std::clamp(stored, 0, count - 1);
}

// The strict comparison leaves equal values in their order, which makes the sort stable. It stops
// after the first pass without a swap, and with 0 or 1 items nothing is compared.
template <typename T>
void BubbleSort(T* items, int count, auto key) {
    bool swapped = true;
    for (int pass = 0; swapped && pass < count; ++pass) {
        swapped = false;
        for (int i = 0; i + 1 < count; ++i) {
            if (key(items[i]) > key(items[i + 1])) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
        }
    }
}

}  // namespace

LoadTable DecodeLoadTable(const QByteArray& bytes, bool* damaged) {
    const QByteArray data = Padded(bytes, LoadTable::kFileSize);
    const char* p = data.constData();
    LoadTable table;
    bool unsound = false;
    // The size passed is that of the original bytes, not of the padded copy: the padded copy is
    // always full length and would hide that the file was cut short.
    const int32_t entries = EntriesToRead(binio::GetI32(p + 4), bytes.size(), 4, unsound);
    int32_t selected = binio::GetI32(p);
    for (int i = 0; i < entries; ++i) {
        const float load = binio::GetF32(p + 8 + 4 * i);
        if (!SoundValue(load)) {
            unsound = true;
            if (i < selected) --selected;
            continue;
        }
        // Sound entries are packed without gaps, so count can end up below the number of entries
        // looked at.
        table.loads[table.count++] = load;
    }
    table.selectedIndex = SoundSelection(selected, table.count);
    if (damaged) *damaged = unsound;
    return table;
}

QByteArray EncodeLoadTable(const LoadTable& table) {
    QByteArray data(LoadTable::kFileSize, '\0');
    char* p = data.data();
    binio::PutI32(p, table.selectedIndex);
    binio::PutI32(p + 4, table.count);
    // Every slot is written, those past count too, with whatever the array holds there. The file
    // thus always has 408 bytes, and after a deletion the freed last slot still carries its old
    // load.
    for (int i = 0; i < kMaxTableEntries; ++i) binio::PutF32(p + 8 + 4 * i, table.loads[i]);
    return data;
}

ScaleTable DecodeScaleTable(const QByteArray& bytes, bool* damaged) {
    const QByteArray data = Padded(bytes, ScaleTable::kFileSize);
    const char* p = data.constData();
    ScaleTable table;
    bool unsound = false;
    const int32_t entries =
        EntriesToRead(binio::GetI32(p + 4), bytes.size(), ScaleEntry::kRecordSize, unsound);
    int32_t selected = binio::GetI32(p);
    for (int i = 0; i < entries; ++i) {
        // A record is 52 bytes of name and a 4-byte float. Entry 2 starts at 8 + 56 * 2 = 120 and
        // its value at 172.
        const char* entry = p + 8 + ScaleEntry::kRecordSize * i;
        const float value = binio::GetF32(entry + kScaleNameBytes);
        if (!SoundValue(value)) {
            unsound = true;
            if (i < selected) --selected;
            continue;
        }
        table.entries[table.count++] = {ReadCp1251Field(entry, kScaleNameBytes), value};
    }
    table.selectedIndex = SoundSelection(selected, table.count);
    if (damaged) *damaged = unsound;
    return table;
}

QByteArray EncodeScaleTable(const ScaleTable& table) {
    QByteArray data(ScaleTable::kFileSize, '\0');
    char* p = data.data();
    binio::PutI32(p, table.selectedIndex);
    binio::PutI32(p + 4, table.count);
    for (int i = 0; i < kMaxTableEntries; ++i) {
        char* entry = p + 8 + ScaleEntry::kRecordSize * i;
        WriteCp1251Field(entry, kScaleNameBytes, table.entries[i].name);
        binio::PutF32(entry + kScaleNameBytes, table.entries[i].micrometresPerPixel);
    }
    return data;
}

namespace {

// The probe comes first so that a missing file can be told from one that exists but can't be read.
// A read that fails after a good probe is turned into Unreadable as well. In all these cases the
// table stays empty, and the caller learns why only if it passed `read`.
template <typename Table>
Table ReadTable(const QString& path, int fileSize, TableFileRead* read,
                Table (*decode)(const QByteArray&, bool*)) {
    TableFileRead outcome;
    Table table;
    outcome.presence = ProbeFile(path, &outcome.status);
    if (outcome.presence == FilePresence::Readable) {
        if (const auto bytes = ReadFileHead(path, fileSize)) {
            table = decode(*bytes, &outcome.damaged);
        } else {
            outcome.presence = FilePresence::Unreadable;
            outcome.status = FileStatus::Failure(QStringLiteral("Ошибка чтения"));
        }
    }
    if (read) *read = outcome;
    return table;
}

}  // namespace

LoadTable ReadLoadTable(const QString& path, TableFileRead* read) {
    return ReadTable<LoadTable>(path, LoadTable::kFileSize, read, DecodeLoadTable);
}

ScaleTable ReadScaleTable(const QString& path, TableFileRead* read) {
    return ReadTable<ScaleTable>(path, ScaleTable::kFileSize, read, DecodeScaleTable);
}

namespace {

// The tables are written at every start and close: a file that already holds these bytes is left
// alone (no temporary file, no sync), which keeps the start quick.
FileStatus WriteTableFile(const QString& path, const QByteArray& bytes) {
    // One byte more than needed is requested so that a longer file doesn't pass as equal: for a
    // load table 409 bytes are asked for, and a file with anything after the first 408 compares as
    // different. When nothing can be read, the file is written.
    const std::optional<QByteArray> now = ReadFileHead(path, bytes.size() + 1);
    if (now && *now == bytes) return {};
    return WriteWholeFile(path, bytes);
}

}  // namespace

FileStatus WriteLoadTable(const QString& path, const LoadTable& table) {
    return WriteTableFile(path, EncodeLoadTable(table));
}

FileStatus WriteScaleTable(const QString& path, const ScaleTable& table) {
    return WriteTableFile(path, EncodeScaleTable(table));
}

void SortTables(LoadTable& loads, ScaleTable& scales) {
    // The count is a public field, so it is clamped to keep the sort inside the array.
    BubbleSort(loads.loads.data(), std::clamp(loads.count, 0, kMaxTableEntries),
               [](float v) { return v; });
    BubbleSort(scales.entries.data(), std::clamp(scales.count, 0, kMaxTableEntries),
               [](const ScaleEntry& e) { return e.micrometresPerPixel; });
}

namespace {

template <typename T, size_t N>
bool AddEntry(std::array<T, N>& items, int32_t& count, int32_t& selected, const T& value) {
    if (count < 0 || count >= static_cast<int32_t>(N)) return false;
    items[count] = value;
    // The new entry sits at the old count, so that value must be taken before count is raised.
    selected = count;
    ++count;
    return true;
}

template <typename T, size_t N>
bool DeleteEntry(std::array<T, N>& items, int32_t& count, int32_t& selected, int index) {
    if (index < 0 || index >= count) return false;
    // Moving forward through the range is right for this overlap, as the destination lies before
    // the source. Deleting index 1 of three entries moves entry 2 to place 1 and leaves a count of
    // 2.
    std::move(items.begin() + index + 1, items.begin() + count, items.begin() + index);
    --count;
    // The step back happens whichever entry was deleted, and it keeps the index inside the
    // shortened list: with the last of three selected and deleted, 2 becomes 1.
    if (selected > 0) --selected;
    return true;
}

}  // namespace

bool AddLoad(LoadTable& t, float loadKgf) {
    return AddEntry(t.loads, t.count, t.selectedIndex, loadKgf);
}
bool DeleteLoad(LoadTable& t, int index) {
    return DeleteEntry(t.loads, t.count, t.selectedIndex, index);
}
bool AddScale(ScaleTable& t, const ScaleEntry& e) {
    return AddEntry(t.entries, t.count, t.selectedIndex, e);
}
bool DeleteScale(ScaleTable& t, int index) {
    return DeleteEntry(t.entries, t.count, t.selectedIndex, index);
}

// The name takes the same way through the field as in a table file, so what is listed now equals
// what a later load of the file will show.
QString StorableScaleName(const QString& name) {
    char field[kScaleNameBytes];
    WriteCp1251Field(field, kScaleNameBytes, name);
    return ReadCp1251Field(field, kScaleNameBytes);
}

QString ScaleLineText(const ScaleEntry& entry) {
    return entry.name + QStringLiteral(" (1:") + FormatFixed(entry.micrometresPerPixel, 4) +
           QStringLiteral(" мкм)");
}

QString LoadItemText(float loadKgf) { return FormatFixed(loadKgf, 3) + QStringLiteral(" кгс"); }

void FillSelectors(QComboBox& loadSelector, QComboBox& scaleSelector, const LoadTable& loads,
                   const ScaleTable& scales) {
    // Filling is not an operator's choice: the selectors' change handlers must not run.
    const QSignalBlocker blockLoads(loadSelector);
    const QSignalBlocker blockScales(scaleSelector);
    loadSelector.clear();
    scaleSelector.clear();
    const int loadCount = std::clamp(loads.count, 0, kMaxTableEntries);
    for (int i = 0; i < loadCount; ++i) loadSelector.addItem(LoadItemText(loads.loads[i]));
    const int scaleCount = std::clamp(scales.count, 0, kMaxTableEntries);
    for (int i = 0; i < scaleCount; ++i) scaleSelector.addItem(scales.entries[i].name);
    // This comes after the items are added because a combo box selects its first item by itself
    // when it is filled; -1 takes that selection away again.
    loadSelector.setCurrentIndex(loads.selectedIndex < loadCount ? loads.selectedIndex : -1);
    scaleSelector.setCurrentIndex(scales.selectedIndex < scaleCount ? scales.selectedIndex : -1);
}

#pragma once

#include <QString>
#include <QStringList>

#include "conversiontable.h"

// The conversion tables of HardBase/ and the one in use. Item indices are those of the scale list:
// item 0 is "HV" (no conversion), item i >= 1 the table of TableList()[i - 1].
class HardConverter {
  public:
    // Empties the table list, then lists the ordinary, not hidden files matching "*.cvh" (any case)
    // in the folder, by name. A missing folder gives an empty list.
    void ScanTables(const QString& folder);

    // "HV", then the scale name of each listed table, read in order with LoadTableFile; finally the
    // table image holds the last table read. A table that cannot be read whole is dropped from the
    // table list, so the indices of the returned names stay those of the list.
    QStringList FillScaleList();

    // Reads the first 852 bytes of the file into the table image. A file that cannot be read or is
    // shorter leaves the image as it was and gives false.
    bool LoadTableFile(const QString& path);

    // For item >= 1 loads its table. When that fails the image is emptied (every value then
    // converts to 0 outside the table), so no other scale's table is used under this name.
    // Item 0 or less changes nothing and gives true.
    bool SelectScale(int item);

    // Item 0 (or less): the value unchanged, inside the table. Otherwise the table image's
    // conversion: 0 and inTable false outside its rows.
    float ConvertValue(float value, int item, bool& inTable) const;
    float ConvertValue(float value, int item) const;

    const QStringList& TableList() const { return tableList_; }
    const ConversionTable& Table() const { return table_; }

  private:
    QStringList tableList_;  // full paths
    ConversionTable table_;  // the table image
};

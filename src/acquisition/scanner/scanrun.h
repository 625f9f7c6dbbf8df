#pragma once

#include <QImage>
#include <QString>
#include <functional>

class Scanner;

// What an acquisition run needs from the window that owns the image list.
struct ScanRunHooks {
    // The file name for the next page (from the naming state and the auto-numbering tick).
    std::function<QString()> nextFileName;
    // Writes the page; false when the file could not be written. Empty: SaveImageFile.
    std::function<bool(const QImage& bitmap, const QString& path)> save;
    // The page is written: count it, append it to the image list and show it.
    std::function<void(const QString& path)> pageWritten;
};

struct ScanRunResult {
    int pages = 0;           // pages written and listed
    bool cancelled = false;  // the operator stopped the run
    QString error;  // Russian text for an "Ошибка" box; empty when the run ended normally
};

// One acquisition run: pages are taken one by one, each converted to a 24-bit bitmap, written,
// listed and shown before the next is asked for. A page that cannot be written, a device error
// or a cancel ends the run; the pages before stay written and listed. The acquisition is always
// ended before returning.
ScanRunResult RunAcquisition(Scanner& scanner, const ScanRunHooks& hooks);

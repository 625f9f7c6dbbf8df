#pragma once

#include <QImage>
#include <QString>
#include <functional>

class Scanner;

// What an acquisition run needs from the window that owns the image list.
struct ScanRunHooks {
    // The file name for the next page (from the naming state and the auto-numbering tick). Asked
    // for once the page before is listed.
    std::function<QString()> nextFileName;
    // Writes the page; false when the file could not be written. Empty: PageFileWriter. Called on
    // the writing thread, while the next page is read.
    std::function<bool(const QImage& bitmap, const QString& path)> save;
    // The page is written: count it, append it to the image list and show it. `page` is the
    // picture the file was written from, to be shown without reading the file back.
    std::function<void(const QString& path, const QImage& page)> pageWritten;
};

struct ScanRunResult {
    int pages = 0;           // pages written and listed
    bool cancelled = false;  // the operator stopped the run
    QString error;  // Russian text for an "Ошибка" box; empty when the run ended normally
};

// One acquisition run: pages are taken one by one, each converted to a 24-bit bitmap and written
// on a thread of its own while the next page is read; a page is listed and shown, in order, as
// soon as its file is written (between two reads of the next page, or once that page is in). A
// page that cannot be written ends the run: the page being read then is cancelled (or dropped,
// when it was already in) and not written. A device error or a cancel ends the run too: the page
// being read is dropped, one being written is finished and listed. The pages listed stay written.
// The acquisition is always ended before returning. Called on the scanner's thread; pageWritten and
// nextFileName are called on it too.
ScanRunResult RunAcquisition(Scanner& scanner, const ScanRunHooks& hooks);

#include "scanrun.h"

#include <QDir>

#include "imagefiles.h"
#include "scanner.h"

ScanRunResult RunAcquisition(Scanner& scanner, const ScanRunHooks& hooks) {
    ScanRunResult result;
    scanner.SetMultiTransfer(true);
    for (;;) {
        ScanPageHandle page = scanner.AcquireNext();
        if (!page) break;
        // The bitmap takes the page's height, width and pixels; a gray page's palette needs no
        // place in a 24-bit bitmap.
        QImage bitmap;
        Scanner::Draw(*page, bitmap);
        Scanner::Free(page);
        const QString name = hooks.nextFileName();
        const FileStatus saved =
            hooks.save ? (hooks.save(bitmap, name) ? FileStatus() : FileStatus::Failure(QString()))
                       : SaveImageFile(bitmap, name);
        if (!saved) {
            result.error =
                QStringLiteral("Не удалось записать файл:\n") + QDir::toNativeSeparators(name);
            if (!saved.reason.isEmpty()) result.error += QLatin1Char('\n') + saved.reason;
            break;
        }
        ++result.pages;
        if (hooks.pageWritten) hooks.pageWritten(name);
    }
    const ScanStatus status = scanner.LastStatus();
    if (result.error.isEmpty()) {
        if (status.kind == ScanStatus::Cancelled) result.cancelled = true;
        if (status.kind == ScanStatus::Failed)
            result.error = QStringLiteral("Сканирование остановлено: ") + status.text;
    }
    scanner.SetMultiTransfer(false);
    scanner.EndAcquisition();
    return result;
}

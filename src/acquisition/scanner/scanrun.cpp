#include "scanrun.h"

#include <QDir>
#include <chrono>
#include <future>
#include <optional>

#include "pagefile.h"
#include "scanner.h"

namespace {

// A page on its way into its file.
struct PendingPage {
    std::future<FileStatus> written;
    QString name;
    QImage page;
};

}  // namespace

ScanRunResult RunAcquisition(Scanner& scanner, const ScanRunHooks& hooks) {
    ScanRunResult result;
    PageFileWriter writer;  // used by one write at a time
    std::optional<PendingPage> pending;
    // Waits for the pending page's file; lists the page, or takes the failure.
    const auto finish = [&] {
        const FileStatus saved = pending->written.get();
        const QString name = pending->name;
        const QImage page = std::move(pending->page);
        pending.reset();
        if (!saved) {
            result.error =
                QStringLiteral("Не удалось записать файл:\n") + QDir::toNativeSeparators(name);
            if (!saved.reason.isEmpty()) result.error += QLatin1Char('\n') + saved.reason;
            return false;
        }
        ++result.pages;
        if (hooks.pageWritten) hooks.pageWritten(name, page);
        return true;
    };
    // While a page arrives, the one before is listed as soon as it is written; a write that failed
    // stops the page being read.
    const std::function<void(int, qint64)> progress = scanner.Progress();
    scanner.SetProgress([&](int page, qint64 bytes) {
        if (progress) progress(page, bytes);
        if (pending &&
            pending->written.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            if (!finish()) scanner.Cancel();
        }
    });
    scanner.SetMultiTransfer(true);
    for (;;) {
        ScanPageHandle page = scanner.AcquireNext();
        if (pending && !finish()) break;
        if (!page) break;
        // Cancelled as the page before was listed: this page is dropped, and the next call ends
        // the run as cancelled.
        if (scanner.CancelRequested()) continue;
        // The bitmap takes the page's height, width and pixels; a gray page's palette needs no
        // place in a 24-bit bitmap.
        QImage bitmap;
        Scanner::Draw(*page, bitmap);
        Scanner::Free(page);
        const QString name = hooks.nextFileName();
        std::future<FileStatus> written =
            std::async(std::launch::async, [&writer, &hooks, bitmap, name] {
                if (!hooks.save) return writer.Write(bitmap, name);
                return hooks.save(bitmap, name) ? FileStatus() : FileStatus::Failure(QString());
            });
        pending.emplace(PendingPage{std::move(written), name, bitmap});
    }
    scanner.SetProgress(progress);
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

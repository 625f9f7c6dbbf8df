#include "scanacquisition.h"

#include <QCoreApplication>
#include <QWidget>

#include "helpersaneapi.h"
#include "scanprogress.h"
#include "scansourcedialog.h"

ScanAcquisition::ScanAcquisition(QWidget* window, std::unique_ptr<SaneApi> api)
    : api_(api ? std::move(api) : std::make_unique<HelperSaneApi>()),
      scanner_(std::make_unique<::Scanner>(*api_)) {
    SourceDialog = new TScanSourceDialog(*scanner_, window);
    Progress = new TScanProgress(window);
    QObject::connect(Progress, &TScanProgress::CancelRequested, Progress,
                     [this] { scanner_->Cancel(); });
}

// The windows belong to the parent window; the scanner ends any run and closes the session.
ScanAcquisition::~ScanAcquisition() = default;

bool ScanAcquisition::SelectSource() { return SourceDialog->Select(); }

ScanRunResult ScanAcquisition::Acquire(const ScanRunHooks& hooks) {
    // The caller's window is disabled for the run; the progress window stays usable.
    Progress->setEnabled(true);
    Progress->Begin();
    scanner_->SetProgress([this](int page, qint64 bytes) { Progress->Update(page, bytes); });
    ScanRunHooks withProgress = hooks;
    const auto pageWritten = hooks.pageWritten;
    withProgress.pageWritten = [this, pageWritten](const QString& path, const QImage& page) {
        if (pageWritten) pageWritten(path, page);
        QCoreApplication::processEvents();  // let the shown page be painted
    };
    // While the scanner is silent (warming up, say) the progress window and its "Отмена" live on.
    auto* helper = dynamic_cast<HelperSaneApi*>(api_.get());
    if (helper) helper->SetWhileWaiting([] { QCoreApplication::processEvents(); });
    const ScanRunResult result = RunAcquisition(*scanner_, withProgress);
    if (helper) helper->SetWhileWaiting({});
    scanner_->SetProgress({});
    Progress->hide();
    return result;
}

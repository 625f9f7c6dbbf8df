#pragma once

#include <memory>

#include "saneapi.h"
#include "scanner.h"
#include "scanrun.h"

class QWidget;
class TScanProgress;
class TScanSourceDialog;

// The scanner of the main window: the SANE session (opened at first use, closed with this object;
// SANE itself runs in the scanner helper), the source selection dialog and the acquisition run
// with its progress window.
class ScanAcquisition {
  public:
    // Windows are parented to `window`; `api` defaults to SANE through the scanner helper.
    explicit ScanAcquisition(QWidget* window, std::unique_ptr<SaneApi> api = nullptr);
    ~ScanAcquisition();

    // Runs the source selection dialog; true when a choice was applied.
    bool SelectSource();
    // One run with the progress window shown. The caller disables its window around it.
    ScanRunResult Acquire(const ScanRunHooks& hooks);

    ::Scanner& Scanner() { return *scanner_; }
    TScanSourceDialog* SourceDialog;
    TScanProgress* Progress;

  private:
    std::unique_ptr<SaneApi> api_;
    std::unique_ptr<::Scanner> scanner_;
};

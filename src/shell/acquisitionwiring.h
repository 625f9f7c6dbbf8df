#pragma once

#include "mainform.h"

// How the main window takes pictures in: the scanner's runs and source selection, the camera
// window and the stage module bound while the window is open. The acquisition objects, the file
// names and the counters stay on the window, where the other windows and the tests reach them.
class AcquisitionWiring {
  public:
    // Both outlive the wiring: the window owns it.
    AcquisitionWiring(TMainForm& window, const TMainForm::Services& services);

    // Creates the scanner session and connects the toolbar's camera and scanner buttons and the
    // scanner menu.
    void Connect();
    // The camera window and its picture controls (which apply the stored mirroring at once), built
    // the first time they are needed.
    TCupMaster& CaptureWindow();
    // Binds the stage module with the window's handle (start-up) and releases it (close).
    void BindStage();
    void ReleaseStage();

  private:
    void VideoSourceClick();
    void ScanerBntClick();
    void SaveScanAsClick();

    TMainForm& window_;
    const TMainForm::Services& services_;
};

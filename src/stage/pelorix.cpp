// The exports of the stage module and the state they share. Everything runs on the caller's GUI
// thread.
#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "calibrationwindow.h"
#include "pelorixexports.h"
#include "stagecontroller.h"
#include "stagehealth.h"
#include "stagehost.h"
#include "wizardform.h"

#define PELORIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The module's folder, which is the program's: Stage.ini and the driver are looked for there.
QString ModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// Keeps the module mapped until the process ends, for when it is released while one of its
// handlers is still waiting further up the stack.
void PinModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinModule), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

struct Module {
    QtStageHost host;
    std::unique_ptr<StageController> stage;
    bool ready = false;  // LoadStanda returned true
    QPointer<pelorix::TMainForm> WizardWindow;
    // Every window made, including those waiting to be deleted after their handler returns.
    std::vector<QPointer<pelorix::TMainForm>> windows;
    PointMeasurer* measurer = nullptr;  // the program's, while it measures
};

Module& TheModule() {
    static Module module;
    return module;
}

// Registered when the library is loaded, before any export is called.
const int kKeepDoing = pelorix::KeepDoingEventType();

void CloseWizard(Module& module) {
    if (module.WizardWindow) module.WizardWindow->RequestDestroy();
    module.WizardWindow = nullptr;
}

}  // namespace

PELORIX_EXPORT uint8_t LoadStanda(uint32_t mainWindowHandle) {
    try {
        Module& module = TheModule();
        (void)kKeepDoing;
        module.ready = false;
        module.stage = std::make_unique<StageController>(module.host, ModuleFolder());
        StageController& stage = *module.stage;
        if (!stage.CreateController(mainWindowHandle)) return 0;
        if (!stage.ReadStageConfig()) return 0;
        if (!CheckControllers(stage)) return 0;
        module.ready = pelorix::CalibrateAtStart(stage);
        return module.ready ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

PELORIX_EXPORT uint8_t UnloadStanda() {
    try {
        Module& module = TheModule();
        if (module.stage) module.stage->AbortRequested = true;
        CloseWizard(module);
        for (const QPointer<pelorix::TMainForm>& window : module.windows) {
            if (window && window->IsBusy()) {
                // A handler of the wizard is still waiting further up the stack: it ends at its
                // next poll, and needs the controllers and this code until then.
                PinModule();
                return 1;
            }
        }
        for (const QPointer<pelorix::TMainForm>& window : module.windows) delete window.data();
        module.windows.clear();
        if (module.stage) module.stage->ReleaseController();
        module.stage.reset();
        module.ready = false;
    } catch (...) {
    }
    return 1;
}

PELORIX_EXPORT int32_t StartWizard() {
    try {
        Module& module = TheModule();
        // The caller offers the wizard only when the stage is ready; refuse it otherwise.
        if (!module.ready || !module.stage) return 0;
        StageController& stage = *module.stage;
        if (!CheckControllers(stage)) return 0;
        if (module.WizardWindow && !module.WizardWindow->isHidden()) {
            // Already open: bring it to the front.
            stage.AbortRequested = false;
            module.WizardWindow->raise();
            module.WizardWindow->activateWindow();
            return 1;
        }
        // One run at a time: a window still finishing its stop (a box of it is open) is let end
        // first.
        std::erase_if(module.windows,
                      [](const QPointer<pelorix::TMainForm>& w) { return w.isNull(); });
        if (!module.windows.empty()) return 0;
        stage.AbortRequested = false;
        module.WizardWindow = nullptr;
        // The wizard is opened from the caller's modal capture window: it belongs to that window
        // so that the modal state leaves it usable; otherwise to the caller's main window.
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && stage.ModuleOwnerWindow)
            if (QWidget* main = QWidget::find(static_cast<WId>(stage.ModuleOwnerWindow)))
                owner = main->window();
        auto* window = new pelorix::TMainForm(stage, owner);
        window->Wizard().SetMeasurer(module.measurer);
        module.WizardWindow = window;
        module.windows.emplace_back(window);
        window->show();
        return 1;
    } catch (...) {
        return 0;
    }
}

PELORIX_EXPORT uint8_t SetPointMeasurer(PointMeasurer* measurer) {
    Module& module = TheModule();
    module.measurer = measurer;
    for (const QPointer<pelorix::TMainForm>& window : module.windows)
        if (window) {
            window->Wizard().SetMeasurer(measurer);
            window->Refresh();
        }
    return 1;
}

PELORIX_EXPORT uint8_t StopWizard() {
    Module& module = TheModule();
    if (module.stage) module.stage->AbortRequested = true;
    CloseWizard(module);
    return 1;
}

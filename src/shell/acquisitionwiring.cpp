/*
 * Connects the toolbar's scanner and camera controls to the main window and carries out their
 * actions. Scanning writes pages under names made from the window's scan path, type and counter,
 * and adds each to the image list. The camera button opens a capture window that is created on
 * first use and kept. While that window runs, the stage library can be lent a measurer whose
 * finished series refresh the data and groups pages; this needs the stage library loaded by
 * BindStage beforehand.
 */
#include "acquisitionwiring.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

#include "appfolder.h"
#include "cupmaster.h"
#include "database.h"
#include "datapage.h"
#include "depthsettings.h"
#include "enginecamera.h"
#include "filechooser.h"
#include "groupspage.h"
#include "imagefiles.h"
#include "labwiring.h"
#include "maintoolbar.h"
#include "pelorixexports.h"
#include "prompter.h"
#include "scanacquisition.h"
#include "simulatedcamera.h"
#include "videoquality.h"

namespace {

// The position chosen in this list is stored as ScanFileType and used in making file names, so the
// order of the entries matters.
const QString kSaveScanFilter = QStringLiteral("Bitmaps (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg");

}  // namespace

AcquisitionWiring::AcquisitionWiring(TMainForm& window, const TMainForm::Services& services)
    : window_(window), services_(services) {}

// To be called once, as a second call would run each handler twice. The handlers hold `this`, so
// this object must last as long as the window can send these signals.
void AcquisitionWiring::Connect() {
    TMainForm& w = window_;
    QObject::connect(w.MainToolBar->SaveScanAsItem, &QAction::triggered, &w,
                     [this] { SaveScanAsClick(); });
    // Switching automatic numbering either way starts the count again from 0.
    QObject::connect(w.MainToolBar->AutoNumberItem, &QAction::triggered, &w,
                     [this] { window_.ScanCounter = 0; });
    w.Scanning = std::make_unique<ScanAcquisition>(&w);
    QObject::connect(w.MainToolBar->ScanerBnt, &QToolButton::clicked, &w,
                     [this] { ScanerBntClick(); });
    QObject::connect(w.MainToolBar->TwainSetupItem, &QAction::triggered, &w,
                     [this] { window_.Scanning->SelectSource(); });
    QObject::connect(w.MainToolBar->VideoSource, &QToolButton::clicked, &w,
                     [this] { VideoSourceClick(); });
}

// Creates the capture window and its picture controls on the first call; later calls return the
// same window, with the device list it was made with.
TCupMaster& AcquisitionWiring::CaptureWindow() {
    TMainForm& w = window_;
    if (w.CupMaster) return *w.CupMaster;
    // The capture window, then its picture controls.
    w.CupMaster =
        new TCupMaster({services_.prompter, services_.fileChooser, services_.chooseColour},
                       services_.videoDevices ? services_.videoDevices()
                                              : WithSimulatedCamera(EnumerateVideoDevices()),
                       &w);
    // The controls work on the capture window's engine, so they can only be made after it and are
    // handed to it afterwards.
    w.FrmVideoQuality =
        new TfrmVideoQuality(*w.CupMaster->Engine, w.AppFolder, services_.prompter, &w);
    w.CupMaster->PictureControls = w.FrmVideoQuality;
    return *w.CupMaster;
}

void AcquisitionWiring::BindStage() {
    window_.Stage.LoadStanda(window_.AppFolder, static_cast<uint32_t>(window_.winId()));
}

void AcquisitionWiring::ReleaseStage() { window_.Stage.UnloadStanda(); }

void AcquisitionWiring::VideoSourceClick() {
    TMainForm& w = window_;
    TCupMaster::Context context;
    context.settingsPath = w.SettingsPath;
    context.captureFilePath = w.CaptureFilePath;
    context.captureFileType = w.CaptureFileType;
    context.stageLibrary = &w.Stage.StageLibrary;
    context.stageReady = w.Stage.StageReady;
    context.addImageFile = [&w](const QString& path) { w.AddImageFile(path); };

    // While the window is open with a camera, the stage wizard may measure its series itself: at
    // the load and scale selected here, its points stored as the operator's "Да" stores them, its
    // profile added to the groups page.
    auto setMeasurer =
        w.Stage.IsLoaded()
            ? reinterpret_cast<SetPointMeasurerFn>(w.Stage.StageLibrary.Resolve("SetPointMeasurer"))
            : nullptr;
    // Comes before the camera below, which needs the engine of an existing capture window.
    TCupMaster& capture = CaptureWindow();
    EngineTraverseCamera camera(*capture.Engine);
    TraverseSettings settings;
    settings.appFolder = w.AppFolder;
    settings.loads = w.LoadTable;
    settings.scales = w.ScaleTable;
    settings.filterOn = w.MainToolBar->TestProc->isChecked();
    // The settings are gathered at every opening, so the depth file is read again each time.
    settings.depth = ReadDepthSettings(AppFile(w.AppFolder, "Config/Depth.cfg"));
    settings.particulars = w.Particulars;
    TraverseMeasurer measurer(camera, settings, *w.Recorder);
    measurer.onError = [this](const QString& text) { services_.prompter.Error(text); };
    // The stored points are shown first, whatever became of the group. A series without a group
    // file ends there, after its error, if any; otherwise the file is loaded and the groups page
    // redrawn, even when loading gave a message.
    measurer.onSeriesEnd = [this, &w](const TraverseMeasurer::SeriesResult& result) {
        w.Data().RefreshResults(IndenterKind::Quadratic,
                                AppFile(w.AppFolder, DatabaseName(IndenterKind::Quadratic)));
        if (!result.groupError.isEmpty()) services_.prompter.Error(result.groupError);
        if (result.groupFile.isEmpty()) return;
        const GroupFileResult loaded = w.Groops.LoadGroupFile(result.groupFile);
        if (!loaded.message.isEmpty()) services_.prompter.Error(loaded.message);
        w.Groups().ShowGroups();
    };
    const bool withCamera = !capture.Engine->VideoDevices().isEmpty();
    // The library receives a pointer to a local object, lent only while Execute runs. The same
    // condition guards the call that takes it back, which must happen before this function
    // returns.
    if (setMeasurer && withCamera) setMeasurer(&measurer);
    capture.Execute(context);
    if (setMeasurer && withCamera) setMeasurer(nullptr);
    // The capture path and type left in the context become the starting values of the next
    // opening.
    w.CaptureFilePath = context.captureFilePath;
    w.CaptureFileType = context.captureFileType;
}

void AcquisitionWiring::SaveScanAsClick() {
    TMainForm& w = window_;
    FileDialogRequest request;
    request.title = QStringLiteral("Сохранить файл как...");
    request.filter = kSaveScanFilter;
    request.startFolder = AppFile(w.AppFolder, "Image");
    request.filterIndex = 2;
    const FileDialogResult chosen = services_.fileChooser.SaveFile(request);
    // Cancelling leaves the former path, counter and type in force.
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    w.ScanFilePath = chosen.files.first();
    w.ScanCounter = 0;
    w.ScanFileType = chosen.filterIndex;
}

void AcquisitionWiring::ScanerBntClick() {
    TMainForm& w = window_;
    // Keeps the user from starting a second scan or changing the image list while this one runs.
    w.setEnabled(false);
    ScanRunHooks hooks;
    // The name is made from the counter at the moment of the call, so it takes account of pages
    // written earlier in the same run.
    hooks.nextFileName = [&w] {
        return MakeScanFileName(w.ScanFilePath, w.ScanFileType, w.ScanCounter,
                                w.MainToolBar->AutoNumberItem->isChecked());
    };
    hooks.pageWritten = [&w](const QString& name, const QImage& page) {
        // Three pages from 0 leave the counter at 3, and the next run goes on from there until
        // something resets it.
        ++w.ScanCounter;
        // The path and the list entry are added together, so that both lists keep the same order.
        w.ImagePathList << name;
        {
            const QSignalBlocker quiet(w.ListImage);  // shown from memory below, not from its file
            w.ListImage->addItem(QFileInfo(name).fileName());
            w.ListImage->setCurrentRow(w.ListImage->count() - 1);
        }
        w.MeasurePage->ShowPicture(page);
    };
    const ScanRunResult result = w.Scanning->Acquire(hooks);
    // Looks at the list, not at the result: pages that arrived before an error can be removed as
    // well.
    if (w.ListImage->count() > 0) {
        w.MainToolBar->RemButton->setEnabled(true);
        w.MainToolBar->RemAllButton->setEnabled(true);
    }
    // The window must be enabled again before it can take the focus, and before the error box
    // appears over it.
    w.setEnabled(true);
    w.raise();
    w.activateWindow();
    if (!result.error.isEmpty()) services_.prompter.Error(result.error);
}

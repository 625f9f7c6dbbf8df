#include "cupmaster.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "binaryio.h"
#include "diskfull.h"
#include "dynamiclibrary.h"
#include "fakedevice.h"
#include "geometry.h"
#include "hardness.h"
#include "imagefiles.h"
#include "scripted.h"
#include "simulatedcamera.h"
#include "tempappfolder.h"
#include "waitfor.h"

namespace {

// Builds the expected bytes of Capture.cfg independently of the window's own code, so a change of
// the stored layout shows up as a failed comparison.
QByteArray Record(int32_t device, int32_t size, int32_t input, int32_t standard, int32_t view,
                  int32_t save, uint8_t autoNum, uint8_t mark, int32_t diameter, uint8_t crop,
                  int32_t cropWidth) {
    // The fields fill bytes 0 to 25, 28 to 32 and 36 to 39. The gaps at 26, 27 and 33 to 35 keep
    // the zeros given here, and they count too, because the closing record is compared byte for
    // byte.
    QByteArray b(40, '\0');
    char* p = b.data();
    binio::PutI32(p, device);
    binio::PutI32(p + 4, size);
    binio::PutI32(p + 8, input);
    binio::PutI32(p + 12, standard);
    binio::PutI32(p + 16, view);
    binio::PutI32(p + 20, save);
    binio::PutU8(p + 24, autoNum);
    binio::PutU8(p + 25, mark);
    binio::PutI32(p + 28, diameter);
    binio::PutU8(p + 32, crop);
    binio::PutI32(p + 36, cropWidth);
    return b;
}

// Members are destroyed in reverse order, so the window goes before the prompter, the chooser and
// the colour it was given, and the temporary folder goes last.
class CaptureWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir().mkpath(folder.File("Config"));
        QDir().mkpath(folder.File("Image"));
    }
    // A window on the fake device (or on a device of the test's own).
    TCupMaster& Make(std::unique_ptr<VideoDevice> own = nullptr) {
        // The window takes over the list and the device in it. With a device of the test's own,
        // the fixture's device pointer stays null, so such a test must not use the fake's
        // switches.
        VideoDeviceList list;
        if (own) {
            list.push_back(std::move(own));
        } else {
            auto fake = std::make_unique<FakeDevice>();
            // The raw pointer is taken before the move and is borrowed from then on: it lets a
            // test flip the fake's switches while the window owns the device.
            device = fake.get();
            list.push_back(std::move(fake));
        }
        // The colour callback reads the fixture member at the moment it is called, so a test can
        // change the answer between two clicks; an empty optional stands for a cancelled dialog.
        window = std::make_unique<TCupMaster>(
            TCupMaster::Services{prompter, chooser,
                                 [this](const QColor&) -> std::optional<QColor> { return colour; }},
            std::move(list));
        window->Engine->markOffDelayMs = 0;
        window->Engine->captureTimeoutMs = 400;
        context.settingsPath = folder.File("Config/Capture.cfg");
        context.captureFilePath = folder.File("Image/Кадр.jpg");
        context.captureFileType = 2;
        context.addImageFile = [this](const QString& path) { added << path; };
        return *window;
    }
    // Prepare comes before show, and it runs on each opening. Changes to the context or to the
    // settings file therefore have to be made before this call, and a test can close the window
    // and open it again to see them applied.
    void Open() {
        window->Prepare(context);
        window->resize(1200, 800);
        window->show();
    }
    // Clicks the save button and waits until the capture is answered.
    void Capture() {
        QTest::mouseClick(window->CupButton, Qt::LeftButton);
        // A fatal assertion leaves only this helper. The calling test goes on after a time-out and
        // fails again at its own checks.
        ASSERT_TRUE(WaitFor([this] { return !window->CapturePending(); }));
    }

    TempAppFolder folder;
    ScriptedPrompter prompter;
    ScriptedFileChooser chooser;
    std::optional<QColor> colour;
    FakeDevice* device = nullptr;
    std::unique_ptr<TCupMaster> window;
    TCupMaster::Context context;
    QStringList added;
};

}  // namespace

TEST_F(CaptureWindow, FirstOpeningShowsDefaultsAndClosingWritesTheRecord) {
    TCupMaster& w = Make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Мастер съемки"));
    Open();
    EXPECT_TRUE(w.VideoGrabber1->Engine().IsStreaming());
    // Before Prepare the title is the bare name; afterwards it carries the folder of the capture
    // file, with a closing slash.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Мастер съёмки [ ") + folder.File("Image") + "/ ]");
    EXPECT_EQ(w.FileLabel->text(), QStringLiteral("Кадр"));
    EXPECT_EQ(w.DeviceBox->currentText(), QStringLiteral("Тестовая камера"));
    EXPECT_EQ(w.VideoSizeBox->currentText(), QStringLiteral("320 x 240"));
    EXPECT_TRUE(w.CrossBox->isEnabled());
    EXPECT_EQ(w.ViewZoom, 100.0f);
    EXPECT_EQ(w.SaveScale, 100.0f);
    EXPECT_TRUE(w.CheckAutoNum->isChecked());
    EXPECT_TRUE(w.CheckBox->isChecked());
    EXPECT_EQ(w.SpinMark->value(), 10);
    EXPECT_FALSE(w.CheckCrop->isChecked());
    EXPECT_EQ(w.CropW->value(), 2);
    EXPECT_TRUE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    // The mark is centred in the frame and is 6 pixels wide for each unit of the spin box: 10
    // gives 60, and in a 320 x 240 frame the corner is 160 - 30 = 130 and 120 - 30 = 90.
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayRect(), QRect(130, 90, 60, 60));
    EXPECT_FALSE(w.ButtonStage->isEnabled());

    w.close();
    EXPECT_FALSE(w.VideoGrabber1->Engine().IsStreaming());
    EXPECT_EQ(folder.Read("Config/Capture.cfg"), Record(0, 0, 0, 0, 0, 0, 1, 1, 10, 0, 2));
}

TEST_F(CaptureWindow, SettingsThatCannotBeWrittenAtCloseAreToldAndTheFileKept) {
    const QByteArray before = Record(0, 0, 0, 0, 0, 0, 1, 1, 10, 0, 2);
    folder.Write("Config/Capture.cfg", before);
    TCupMaster& w = Make();
    Open();
    w.SpinMark->setValue(20);
    {
        // The scope limits the failure to the write at close, so that the file can be read back
        // normally below.
        FailingDisk disk("Capture.cfg");
        w.close();
    }
    ASSERT_EQ(prompter.boxes.size(), 1);
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(prompter.boxes[0].text.contains(
        QDir::toNativeSeparators(folder.File("Config/Capture.cfg")) +
        "\nНедостаточно места на диске"))
        << qPrintable(prompter.boxes[0].text);
    // The whole old record must survive, so a failed write may neither shorten the file nor leave
    // it half replaced.
    EXPECT_EQ(folder.Read("Config/Capture.cfg"), before);
}

// Stored positions outside their lists are skipped one by one; spin values are clamped; a short
// file applies the fields it holds.
TEST_F(CaptureWindow, SettingsAreAppliedAsFarAsTheyAreSound) {
    TCupMaster& w = Make();
    // The fake offers one device and two standards, so device 5 and standard 7 fall outside their
    // lists and position 0 remains. Size 1, input 1, view 3 and save scale 1 exist and are taken.
    // Diameter 15 and crop width 40 come out as 10 and 30.
    folder.Write("Config/Capture.cfg", Record(5, 1, 1, 7, 3, 1, 0, 0, 15, 1, 40));
    Open();
    EXPECT_EQ(w.DeviceBox->currentIndex(), 0);
    EXPECT_EQ(w.VideoSizeBox->currentIndex(), 1);
    EXPECT_EQ(w.VideoGrabber1->Engine().VideoSize(), 1);  // applied to the device as well
    EXPECT_EQ(w.VideoGrabber1->Engine().VideoInput(), 1);
    EXPECT_EQ(w.CrossBox->currentIndex(), 1);
    EXPECT_EQ(w.VideoStandBox->currentIndex(), 0);
    EXPECT_EQ(w.ComboView->currentIndex(), 3);
    EXPECT_EQ(w.ViewZoom, 10.0f);
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayPenWidth(), 8);
    EXPECT_EQ(w.VideoGrabber1->PreviewZoomSize(), 10);
    EXPECT_EQ(w.ComboSave->currentIndex(), 1);
    EXPECT_EQ(w.SaveScale, 50.0f);
    EXPECT_FALSE(w.CheckAutoNum->isChecked());
    EXPECT_FALSE(w.CheckBox->isChecked());
    EXPECT_TRUE(w.ShapeColor->isHidden());
    EXPECT_TRUE(w.SpinMark->isHidden());
    EXPECT_FALSE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    EXPECT_EQ(w.SpinMark->value(), 10);
    EXPECT_TRUE(w.CheckCrop->isChecked());
    EXPECT_EQ(w.CropW->value(), 30);
    w.close();

    // View position 9 selects nothing and leaves 100 %; the 20 bytes stop before the save scale.
    folder.Write("Config/Capture.cfg", Record(0, 0, 0, 0, 9, 2, 1, 1, 3, 0, 5).left(20));
    // The same window opens a second time, so controls whose fields are absent from the short file
    // still hold the values of the first opening, unless the opening resets them.
    Open();
    EXPECT_EQ(w.ComboView->currentIndex(), -1);
    EXPECT_EQ(w.ViewZoom, 100.0f);
    // The first opening left this list at 1, and the stored 2 sits at bytes 20 to 23, beyond the
    // cut. Position 0 shows that the save scale is not carried over, unlike the check box and the
    // crop width below.
    EXPECT_EQ(w.ComboSave->currentIndex(), 0);
    EXPECT_FALSE(w.CheckAutoNum->isChecked());  // kept from the last opening
    EXPECT_EQ(w.CropW->value(), 30);
    w.close();
    // Closing writes a complete record even when the one that was read was short.
    EXPECT_EQ(folder.Read("Config/Capture.cfg").size(), 40);
}

TEST_F(CaptureWindow, ThreeAutoNumberedFramesGoIntoTheImageList) {
    TCupMaster& w = Make();
    Open();
    w.VideoSizeBox->setCurrentIndex(1);  // 640 x 480
    EXPECT_EQ(w.VideoGrabber1->Engine().VideoSize(), 1);
    w.CheckCrop->setChecked(true);
    w.ComboSave->setCurrentIndex(1);  // 50 %
    // This file occupies number 1 before the first capture. The numbering must step over it rather
    // than overwrite it, so the three frames get 0, 2 and 3 and the counter ends at 4.
    folder.Write("Image/Кадр1.jpg", "taken");
    for (int i = 0; i < 3; ++i) Capture();
    const QStringList expected = {folder.File("Image/Кадр0.jpg"), folder.File("Image/Кадр2.jpg"),
                                  folder.File("Image/Кадр3.jpg")};
    EXPECT_EQ(added, expected);
    // Crop width 2 takes 2 + 1 = 3 pixels from each side: 640 x 480 becomes 634 x 474, and half of
    // that is 317 x 237. Cropping after the scaling would give 314 x 234 instead.
    for (const QString& path : expected)
        EXPECT_EQ(QImageReader(path).size(), QSize(317, 237)) << path.toStdString();
    EXPECT_EQ(w.FrameCounter, 4);
    EXPECT_TRUE(prompter.boxes.isEmpty());
    // The mark is back after the capture.
    EXPECT_TRUE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    EXPECT_TRUE(w.CupButton->isEnabled());

    // With the mark off it stays off; without auto-numbering the same file is written again.
    w.CheckBox->setChecked(false);
    w.CheckAutoNum->setChecked(false);
    w.ComboSave->setCurrentIndex(0);
    Capture();
    Capture();
    EXPECT_FALSE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    // The plain name has no number, and each of the two captures reports it, so the same path is
    // passed on twice.
    EXPECT_EQ(added.mid(3), (QStringList{context.captureFilePath, context.captureFilePath}));
    EXPECT_EQ(QImageReader(context.captureFilePath).size(), QSize(634, 474));
    EXPECT_EQ(w.FrameCounter, 4);
}

// The crop bars are drawn into the video; the saved frame loses them and one pixel more.
TEST_F(CaptureWindow, CropBarsOnTheVideoAreCutFromTheSavedFrame) {
    TCupMaster& w = Make();
    Open();
    w.CheckCrop->setChecked(true);
    w.CropW->setValue(3);
    w.CheckAutoNum->setChecked(false);
    context.captureFilePath = folder.File("Image/bars.bmp");
    // Prepare has already run for this opening, so the new name goes into the window's own field
    // as well. The bitmap format keeps colours exact, which the pixel comparisons below rely on.
    w.CaptureFilePath = context.captureFilePath;
    // The bars appear only in frames that arrive after the setting, so earlier frames without them
    // have to pass first.
    ASSERT_TRUE(WaitFor([&] {
        const QImage f = w.VideoGrabber1->LastFrame();
        return !f.isNull() && f.pixel(1, 100) == qRgb(0, 0, 255);
    }));
    const QImage shown = w.VideoGrabber1->LastFrame();
    // With width 3 the right bar covers columns 317 to 319 and the lower bar rows 237 to 239.
    // Column 3 is the first one inside the left bar.
    EXPECT_EQ(shown.pixel(317, 120), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(160, 237), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(3, 120), qRgb(90, 90, 90));
    Capture();
    const QImage saved = LoadImageFile(context.captureFilePath);
    // Each side loses 3 + 1 = 4 pixels, so 320 x 240 becomes 312 x 232. The opposite corners are
    // plain grey only if no bar is left at the edges.
    ASSERT_EQ(saved.size(), QSize(312, 232));
    EXPECT_EQ(QColor(saved.pixel(0, 0)), QColor(90, 90, 90));
    EXPECT_EQ(QColor(saved.pixel(311, 231)), QColor(90, 90, 90));
}

TEST_F(CaptureWindow, FailuresAreToldAndTheControlsComeBack) {
    TCupMaster& w = Make();
    Open();
    // A camera that goes silent: the capture times out.
    device->silent = true;
    ASSERT_TRUE(WaitFor([&] { return device->silentWaits > 0; }));  // no frame on its way
    QTest::mouseClick(w.CupButton, Qt::LeftButton);
    EXPECT_FALSE(w.CupButton->isEnabled());
    // The time-out is two seconds at least; a busy machine may add to it.
    ASSERT_TRUE(WaitFor([&] { return !prompter.boxes.isEmpty(); }, 15000));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(prompter.boxes[0].icon, Prompter::Icon::Error);
    EXPECT_TRUE(w.CupButton->isEnabled());
    EXPECT_TRUE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    EXPECT_TRUE(added.isEmpty());

    // A save into a folder that is gone names the file and keeps the counter.
    device->silent = false;
    // SetUp creates no such folder, so the save itself fails although the frame arrives.
    // Auto-numbering is on by default, hence the 0 in the reported name; the counter stays at 0,
    // so that number is not used up.
    context.captureFilePath = folder.File("Нет/Кадр.jpg");
    w.CaptureFilePath = context.captureFilePath;
    Capture();
    ASSERT_EQ(prompter.boxes.size(), 2);
    EXPECT_TRUE(
        prompter.boxes[1].text.contains(QDir::toNativeSeparators(folder.File("Нет/Кадр0.jpg"))));
    EXPECT_EQ(w.FrameCounter, 0);
    EXPECT_TRUE(added.isEmpty());

    // An unplugged camera stops the preview with an error box.
    device->unplugged = true;
    // The device reports the loss from its next frame request, without a click, so the box has to
    // be awaited.
    ASSERT_TRUE(WaitFor([&] { return prompter.boxes.size() == 3; }));
    EXPECT_EQ(prompter.boxes[2].caption, QStringLiteral("Ошибка"));
    EXPECT_FALSE(w.VideoGrabber1->Engine().IsStreaming());
    QTest::mouseClick(w.CupButton, Qt::LeftButton);
    // Without a running stream the click is answered at once, so no waiting is needed here.
    ASSERT_EQ(prompter.boxes.size(), 4);  // nothing to capture from
    w.close();
}

TEST_F(CaptureWindow, FileNameChoice) {
    TCupMaster& w = Make();
    Open();
    // A value other than 0 tells the two outcomes apart: a cancelled choice keeps the counter, a
    // new name resets it.
    w.FrameCounter = 5;
    QTest::mouseClick(w.FileButton, Qt::LeftButton);  // cancelled
    EXPECT_EQ(w.CaptureFilePath, context.captureFilePath);
    EXPECT_EQ(w.FrameCounter, 5);
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].title, QStringLiteral("Задать имя файла для сохранения"));
    EXPECT_EQ(chooser.requests[0].filter,
              QStringLiteral("Bitmaps (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg"));
    EXPECT_EQ(chooser.requests[0].filterIndex, 2);
    EXPECT_TRUE(chooser.requests[0].startFolder.endsWith(QStringLiteral("Image/Кадр")));

    // The chosen filter decides the format, not the typed extension: filter 1 is the bitmap entry,
    // so probe.png becomes probe.bmp.
    chooser.answers.push_back(Chosen({"C:/x/probe.png"}, 1));
    QTest::mouseClick(w.FileButton, Qt::LeftButton);
    EXPECT_EQ(w.CaptureFilePath, QStringLiteral("C:/x/probe.bmp"));
    EXPECT_EQ(w.CaptureFileType, 1);
    EXPECT_EQ(w.FrameCounter, 0);
    EXPECT_EQ(w.FileLabel->text(), QStringLiteral("probe"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Мастер съёмки [ C:/x/ ]"));
    w.close();
}

TEST_F(CaptureWindow, MarkFollowsZoomDiameterAndColour) {
    TCupMaster& w = Make();
    Open();
    w.ComboView->setCurrentIndex(3);
    // View position 3 is 10 %, so the 320 x 240 frame is shown at 32 x 24. The mark's rectangle
    // stays in frame pixels and only its pen grows, from 2 at position 1 to 8 here.
    EXPECT_EQ(w.VideoGrabber1->size(), QSize(32, 24));
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayPenWidth(), 8);
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayRect(), QRect(130, 90, 60, 60));
    w.SpinMark->setValue(1);
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayRect(), QRect(157, 117, 6, 6));
    w.ComboView->setCurrentIndex(1);
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayPenWidth(), 2);
    colour = QColor(Qt::green);
    // Both mouse buttons open the colour choice; the right one is tried here and the left one
    // below.
    QTest::mouseClick(w.ShapeColor, Qt::RightButton);
    EXPECT_EQ(w.ShapeColour, QColor(Qt::green));
    colour.reset();
    QTest::mouseClick(w.ShapeColor, Qt::LeftButton);  // cancelled
    EXPECT_EQ(w.ShapeColour, QColor(Qt::green));
    w.CheckBox->setChecked(false);
    EXPECT_TRUE(w.SpinMark->isHidden());
    EXPECT_FALSE(w.VideoGrabber1->Engine().ShapeOverlayEnabled());
    w.close();
}

TEST_F(CaptureWindow, StageButtonStartsAndStopsTheWizardByName) {
    DynamicLibrary stage;
    ASSERT_TRUE(stage.Load("Pelorix.DLL", QFileInfo(HARDNESS_STAGE_STUB).absolutePath()));
    const QString log = folder.File("stage.log");
    qputenv("STAGESTUB_LOG", QFile::encodeName(log));
    TCupMaster& w = Make();
    context.stageLibrary = &stage;
    context.stageReady = false;
    Open();
    EXPECT_FALSE(w.ButtonStage->isEnabled());
    w.close();

    // The stage state is handed over on opening, so it is changed while the window is closed.
    context.stageReady = true;
    Open();
    ASSERT_TRUE(w.ButtonStage->isEnabled());
    qputenv("STAGESTUB_WIZARD", "1");
    QTest::mouseClick(w.ButtonStage, Qt::LeftButton);
    EXPECT_TRUE(w.ButtonStage->isChecked());
    // Closing the window takes the wizard's immediate stop away: it stops the wizard as the
    // button would, and the button comes up.
    w.close();
    EXPECT_FALSE(w.ButtonStage->isChecked());
    Open();
    EXPECT_FALSE(w.ButtonStage->isChecked());
    QTest::mouseClick(w.ButtonStage, Qt::LeftButton);
    EXPECT_TRUE(w.ButtonStage->isChecked());
    QTest::mouseClick(w.ButtonStage, Qt::LeftButton);
    EXPECT_FALSE(w.ButtonStage->isChecked());
    qputenv("STAGESTUB_WIZARD", "0");
    QTest::mouseClick(w.ButtonStage, Qt::LeftButton);  // the wizard refuses: the button comes up
    EXPECT_FALSE(w.ButtonStage->isChecked());
    // The second stop-start pair shows the order of events: the first stop comes from closing the
    // window, the second from the button. The last start was refused and is followed by no stop.
    EXPECT_EQ(folder.Read("stage.log"), QByteArray("start\nstop\nstart\nstop\nstart\n"));

    DynamicLibrary empty;  // a module without the wizard's exports
    context.stageLibrary = &empty;
    w.close();
    Open();
    QTest::mouseClick(w.ButtonStage, Qt::LeftButton);
    EXPECT_FALSE(w.ButtonStage->isChecked());
    w.close();
    // Environment variables belong to the whole process and would otherwise reach the tests that
    // run afterwards.
    qunsetenv("STAGESTUB_LOG");
    qunsetenv("STAGESTUB_WIZARD");
}

// A frame of the simulated specimen, saved by the window at half scale, measured with the
// square-pyramid tool: the hardness of the indentation it was drawn with.
TEST_F(CaptureWindow, SavedFrameMeasuresTheSimulatedHardness) {
    auto camera = std::make_unique<SimulatedCamera>(60.0);
    camera->SetSteady(true);
    TCupMaster& w = Make(std::move(camera));
    Open();
    w.VideoSizeBox->setCurrentIndex(5);  // 1920 x 1080
    ASSERT_EQ(w.VideoGrabber1->Engine().CurrentFrameSize(), QSize(1920, 1080));
    w.ComboSave->setCurrentIndex(1);
    w.CheckCrop->setChecked(true);
    w.CheckAutoNum->setChecked(false);
    w.Engine->captureTimeoutMs = 10000;  // the first large frame draws the specimen
    ASSERT_TRUE(WaitFor([&] { return w.VideoGrabber1->FramesShown() > 0; }, 10000));
    Capture();
    ASSERT_EQ(added.size(), 1);
    const QImage saved = LoadImageFile(added[0]);
    // Three pixels go from each side, 1914 x 1074, and half scale leaves 957 x 537. The even crop
    // also keeps the indentation in the middle of the saved picture, where the search for its
    // corners begins.
    ASSERT_EQ(saved.size(), QSize(957, 537));

    // The corners as an operator clicks them: the ends of the dark diagonals through the middle.
    const QPoint c(saved.width() / 2, saved.height() / 2);
    auto dark = [&](QPoint p) { return qGray(saved.pixel(p)) < 110; };
    QPoint corners[4] = {c, c, c, c};
    const QPoint steps[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    // Each corner walks from the middle in one direction, left, up, right and down, and stops at
    // the last dark pixel before a lighter one. This needs a surface of grey 110 or more around
    // the diagonals.
    for (int i = 0; i < 4; ++i)
        while (dark(corners[i] + steps[i])) corners[i] += steps[i];
    const QuadraticRecord outline = QuadOutline({corners[0], corners[1], corners[2], corners[3]});

    LoadTable loads;
    loads.count = 1;
    loads.loads[0] = 1.0f;
    ScaleTable scales;
    scales.count = 1;
    // The scale belongs to the saved picture, not to the camera frame, because the outline was
    // read from the saved pixels.
    scales.entries[0] = {QStringLiteral("x"), 0.5f};
    const MeasureResult result = ComputeQuadratic(outline, {loads, scales, false, false, 0});
    // The result is optional, so it has to be checked before it is dereferenced on the next line.
    ASSERT_TRUE(result.measured);
    const float hv = std::get<QuadraticRecord>(result.measured->record).hardness;
    // The drawn diagonal at the saved scale, in micrometres: HV = 1.8544 P / d² with d in mm.
    const double dUm = SimulatedCamera::IndentationDiagonalPx({1920, 1080}) * 0.5 * 0.5;
    // The diagonal is first halved to saved pixels, then multiplied by 0.5 micrometres per pixel.
    // As a worked case, 100 micrometres are 0.1 mm and give 1.8544 / 0.01 = 185.44 HV.
    const double expected = 1.8544 * 1.0 / std::pow(dUm / 1000.0, 2);
    // Hardness goes with the square of the diagonal, so 1 % here allows the measured diagonal to
    // be off by only about 0.5 %.
    EXPECT_NEAR(hv, expected, expected * 0.01);
    w.close();
}

// The device's dialogs of the pop-up menu: the stream dialog changes the frame size and the
// window follows; the video-mode dialog chooses the input.
TEST_F(CaptureWindow, DeviceDialogsChangeSizeAndInput) {
    TCupMaster& w = Make();
    Open();
    QList<VideoGrabber::DialogKind> asked;
    w.VideoGrabber1->dialogRunner = [&](VideoGrabber::DialogKind kind, const QStringList& items,
                                        int current) {
        asked << kind;
        // A negative answer stands for a cancelled dialog, so the device choice is asked for but
        // changes nothing.
        if (kind == VideoGrabber::dlg_VideoDevice) return -1;
        // The fake has two sizes and two inputs and starts at position 0 of each, so the same
        // checks serve both dialogs. A fatal assertion could not be used in this lambda, since it
        // returns a value.
        EXPECT_EQ(current, 0);
        EXPECT_EQ(items.size(), 2);
        return 1;
    };
    w.MenuDevSetup->trigger();
    w.MenuStreamSetup->trigger();
    EXPECT_EQ(w.VideoGrabber1->Engine().VideoSize(), 1);
    EXPECT_EQ(w.VideoSizeBox->currentIndex(), 1);
    EXPECT_TRUE(w.VideoGrabber1->Engine().IsStreaming());
    // The device changes size at once, but the preview follows later and has to be awaited before
    // the mark is checked.
    ASSERT_TRUE(WaitFor([&] { return w.VideoGrabber1->size() == QSize(640, 480); }));
    // The mark keeps its 60 pixels and moves to the new centre: 320 - 30 = 290 and 240 - 30 = 210.
    EXPECT_EQ(w.VideoGrabber1->Engine().ShapeOverlayRect(), QRect(290, 210, 60, 60));
    w.CrossDialog->trigger();
    EXPECT_EQ(w.VideoGrabber1->Engine().VideoInput(), 1);
    EXPECT_EQ(w.CrossBox->currentIndex(), 1);
    EXPECT_EQ(asked, (QList<VideoGrabber::DialogKind>{VideoGrabber::dlg_VideoDevice,
                                                      VideoGrabber::dlg_StreamConfig,
                                                      VideoGrabber::dlg_VideoCrossbar}));
    w.close();
}

// The stage module as the program binds it: the shared library loaded by file name from the
// program's folder, with the simulated driver beside it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dynamiclibrary.h"
#include "modal.h"
#include "pelorixexports.h"
#include "simulatedstage.h"
#include "stageini.h"
#include "tempappfolder.h"
#include "traverse.h"

namespace {

// Base of the tests below: it puts a copy of the module into the folder where SimulatedStage has
// already placed the driver, loads it and resolves four exports. The tests then steer the driver
// through `sim`, work the module through those function pointers, and find its windows among the
// application's own widgets, since both live in one process. Constructor failures are reported
// with ADD_FAILURE, which does not end the constructor.
struct ModuleFixture : SimulatedStage {
    // An empty driver name makes the base leave the folder without a driver. The 50 handed to the
    // base is the simulation's speed-up: a tester time of 20000 passes in 400 ms.
    explicit ModuleFixture(const QString& driver = QStringLiteral(USMC_SIM),
                           const QString& eventLog = QString())
        : SimulatedStage(driver, 50, eventLog) {
        const QString copy = folder.File(PlatformLibraryFileName(kStageLibraryName));
        if (!QFile::copy(QStringLiteral(PELORIX_LIBRARY), copy)) ADD_FAILURE() << "no Pelorix";
        if (!library.Load(QString::fromLatin1(kStageLibraryName), folder.Path()))
            ADD_FAILURE() << "Pelorix does not load";
        Load = reinterpret_cast<LoadStandaFn>(library.Resolve("LoadStanda"));
        Unload = reinterpret_cast<UnloadStandaFn>(library.Resolve("UnloadStanda"));
        Start = reinterpret_cast<StartWizardFn>(library.Resolve("StartWizard"));
        Stop = reinterpret_cast<StopWizardFn>(library.Resolve("StopWizard"));
        if (!Load || !Unload || !Start || !Stop) ADD_FAILURE() << "an export is missing";
    }
    ~ModuleFixture() {
        // The module is shut down while its code is still mapped, and the base closes its own
        // handle on the driver only after this body. A test that has called Unload itself makes
        // this a second call, and Unload is null if the export was not resolved.
        if (Unload) Unload();
        library.Unload();
    }
    // A hidden wizard counts as gone: the name alone is not enough, so after a stop this gives
    // null even if the object still waits to be deleted.
    static QWidget* Wizard() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TMainForm") && w->isVisible()) return w;
        return nullptr;
    }
    // Clicks inside a running event loop, as the operator's click arrives in the program.
    static void ClickInLoop(QAbstractButton* button) {
        QEventLoop loop;
        // The zero timer fires once exec() is running, so the click's handlers run with an event
        // loop beneath them. The loop quits only after click() has returned, which keeps the
        // captured references valid for the whole call.
        QTimer::singleShot(0, [&] {
            button->click();
            loop.quit();
        });
        loop.exec();
    }
    // The wizard's pages up to "Старт >".
    static QPushButton* ToIndenterPrompt(QWidget* wizard) {
        // Each click is followed by a settle so that the page has changed before the next one.
        // Gives null if the window has no such button; the three clicks lead through Panel_3 and
        // Panel_6 to the prompt.
        auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
        for (int i = 0; i < 3 && next; ++i) {
            next->click();
            Settle();
        }
        return next;
    }
    // An empty string stands for no page stack or no current page, so a comparison with a real
    // page name simply fails.
    static QString PageName(QWidget* wizard) {
        auto* pages = wizard->findChild<QStackedWidget*>();
        return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
    }
    // Both times are on the driver's clock, which the speed-up affects, and not on the wall clock.
    // Before the first pulse the answer is false whatever the busy time reads.
    bool TesterBusy() const {
        return sim.PulseCount() > 0 && sim.TesterBusyUntilMs() > sim.NowMs();
    }
    // Handles events until `done` or ten seconds.
    static bool SettleUntil(const std::function<bool()>& done) {
        // The ten seconds are wall-clock time. The condition is asked once more on the way out, so
        // one that came true during the last settle still counts, and `done` must bear being
        // called repeatedly.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) Settle(5);
        return done();
    }
    // Keeps handling events for the whole time instead of sleeping, so that the window's timers go
    // on. With the usual speed-up of 50, the default 50 ms is 2500 ms for the driver.
    static void Settle(int ms = 50) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Owns the mapping the four pointers below lead into; they are of no use once it is unloaded.
    DynamicLibrary library;
    LoadStandaFn Load = nullptr;
    UnloadStandaFn Unload = nullptr;
    StartWizardFn Start = nullptr;
    StopWizardFn Stop = nullptr;
};

// The module bound to a shown window of the caller, with the caller's modal capture window at hand.
struct OwnedModuleFixture : ModuleFixture {
    // The window is shown and its id taken before Load, which receives the id as 32 bits. This
    // body runs after the members are initialised, so `loaded` keeps the result of Load and not
    // its initial 0.
    OwnedModuleFixture() {
        owner.show();
        loaded = Load(static_cast<uint32_t>(owner.winId()));
    }
    // The windows are members of the derived fixture, so they are destroyed before the base's
    // destructor calls Unload: the module is shut down after its owner window has gone.
    QWidget owner;
    // Declared after `owner` because it is its child: members go in reverse order, so the dialog
    // detaches itself first and the parent does not try to delete a member.
    QDialog capture{&owner};
    uint8_t loaded = 0;
};

}  // namespace

// Load and Start answer 0 when the driver is not in the folder, while Stop and Unload still answer
// 1 with nothing open, so a caller can make its closing calls unconditionally.
TEST(PelorixModule, WithoutTheDriverNothingIsReady) {
    ModuleFixture f{QString()};
    EXPECT_EQ(f.Load(0), 0);
    EXPECT_EQ(f.Start(), 0);
    EXPECT_EQ(f.Stop(), 1);
    EXPECT_EQ(f.Unload(), 1);
}

TEST(PelorixModule, LoadCalibratesAndCentresTheStage) {
    ModuleFixture f;
    // Must be written before Load, which takes the travel from it. Y is left out and keeps its
    // default, which the check below shows to be 25 mm.
    f.WriteStageIni("[axisX]\nTravel=20\n");
    EXPECT_EQ(f.Load(0), 1);
    const UsmcSimAxisReport x = f.sim.Report(0), y = f.sim.Report(1);
    EXPECT_EQ(x.Zeroings, 2);
    // The centre lies midway between 200 um and 200 um plus the travel. For X that is 10200 um, or
    // 8160 steps, and at eight position units a step 65280; for Y it is 12700 um, or 81280.
    EXPECT_EQ(x.Position, (200 + 20200) / 2 * 8 * 4 / 5);  // 10200 um at 1.25 um a step
    EXPECT_EQ(y.Position, (200 + 25200) / 2 * 8 * 4 / 5);
    EXPECT_EQ(x.Running, 0);
    EXPECT_EQ(f.Unload(), 1);
    // The log can still be read after Unload because the fixture holds its own handle on the
    // driver, so the driver stays mapped with its state.
    EXPECT_NE(f.sim.Log().find("Close"), std::string::npos);
}

TEST(PelorixModule, WithNoControllerTheStageIsReadyWithNothingToDo) {
    ModuleFixture f;
    // Set after the fixture's reset and before Load. No controller is not an error: Load answers
    // 1, and the one-line log proves that nothing beyond the initialisation was asked of the
    // driver.
    f.sim.SetDeviceCount(0);
    EXPECT_EQ(f.Load(0), 1);
    EXPECT_EQ(f.sim.Log(), "Init\n");
}

TEST(PelorixModule, AHealthWarningIsOwnedByTheCallersWindowAndNoRefuses) {
    ModuleFixture f;
    QWidget owner;
    owner.show();
    f.sim.SetTemperature(0, 65.3f);
    QString text, caption;
    QWidget* parent = nullptr;
    // Armed before Load, because Load does not return until the box is answered. The values are
    // copied out inside the callback, as the box is gone by the time they are compared.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        parent = box->parentWidget();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(f.Load(static_cast<uint32_t>(owner.winId())), 0);
    EXPECT_EQ(caption, QStringLiteral("Внимание !"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Высокая температура 65,3°C")));
    // The id passed as a number has to lead back to the very QWidget of the caller, which makes
    // the box modal to that window.
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(f.sim.Report(0).Starts, 0);  // not calibrated
}

TEST(PelorixModule, StartAndStopTheWizard) {
    ModuleFixture f;
    ASSERT_EQ(f.Load(0), 1);
    EXPECT_EQ(f.Start(), 1);
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("  Мастер управления моторизированным столом"));
    // A second Start is a success and not an error, and the pointer check proves that no second
    // wizard was made.
    EXPECT_EQ(f.Start(), 1);  // already open: the same window comes to the front
    EXPECT_EQ(ModuleFixture::Wizard(), wizard);
    EXPECT_EQ(f.sim.Report(0).Powered, 1);
    EXPECT_EQ(f.Stop(), 1);
    EXPECT_EQ(ModuleFixture::Wizard(), nullptr);
    EXPECT_EQ(f.sim.Report(0).Powered, 0);  // powered off as the window went
    // A fresh window after a stop.
    EXPECT_EQ(f.Start(), 1);
    // Tested only for being there: a new window may be given the address of the deleted one, so
    // comparing it with `wizard` would prove nothing.
    EXPECT_NE(ModuleFixture::Wizard(), nullptr);
    EXPECT_EQ(f.Stop(), 1);
}

TEST(PelorixModule, AStageIniThatCannotBeWrittenAtCloseIsToldByNameWithItsReason) {
    ModuleFixture f;
    f.WriteStageIni("[Common]\r\nHighSpeed=4000\r\n");
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    // A folder where the settings file belongs: the settings cannot be written when the window
    // goes.
    QFile::remove(f.folder.File("Stage.ini"));
    // The file is removed first because mkpath cannot make a folder where a file of that name
    // stands. With a folder there, opening the path for writing fails on any account, even one
    // that ignores file permissions.
    ASSERT_TRUE(QDir().mkpath(f.folder.File("Stage.ini")));
    QString caption, text;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The box comes up inside this call. The failed write is told to the operator but is not a
    // failure of the stop: the answer is still 1 and the window goes.
    EXPECT_EQ(f.Stop(), 1);
    EXPECT_EQ(ModuleFixture::Wizard(), nullptr);
    EXPECT_EQ(caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(f.folder.File("Stage.ini"))))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("папка"))) << qPrintable(text);
    // The failed write must not have replaced or removed what stood in the file's place.
    EXPECT_TRUE(QFileInfo(f.folder.File("Stage.ini")).isDir());
}

TEST(PelorixModule, StopWizardInTheMiddleOfARunStopsTheMotorsAndTheWindowGoesAfterwards) {
    ModuleFixture f;
    f.WriteStageIni(
        "[Common]\nPulseDuration=20\nWaitBusy=20\n[axisY]\nUsed=1\nSteps=3\n[axisX]\nSteps=5\n");
    // The tester is busy for 500 ms of driver time after a pulse, about 10 ms here, so several
    // points fit into the 300 ms the run is given.
    f.sim.SetTester(kTesterReacts, 0, 500);
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
    ASSERT_NE(next, nullptr);
    for (int i = 0; i < 3; ++i) {
        next->click();
        ModuleFixture::Settle();
    }
    EXPECT_EQ(next->text(), QStringLiteral("Старт >"));
    next->click();  // the run starts; the window's timer takes it on from there
    ModuleFixture::Settle(300);
    // The caller's stage button is released while the run goes on.
    EXPECT_EQ(f.Stop(), 1);
    EXPECT_EQ(ModuleFixture::Wizard(), nullptr);
    const int pulses = f.sim.PulseCount();
    // Five X steps by three Y steps make 15 points; fewer pulses prove that the stop came in the
    // middle and not after the end.
    EXPECT_LT(pulses, 15);
    for (int c : {0, 1}) EXPECT_EQ(f.sim.Report(c).Running, 0);
    ModuleFixture::Settle(300);
    // The count was taken right after Stop. Six times the 50 ms settle gives a left-over timer
    // ample time to show itself as one more pulse.
    EXPECT_EQ(f.sim.PulseCount(), pulses);  // nothing goes on after the stop
    EXPECT_EQ(f.Unload(), 1);
}

TEST(PelorixModule, NavigationButtonsTakeRealMouseClicks) {
    // A press gives the button the keyboard focus; the window takes the focus back on release
    // (so that the arrow keys jog), and that must not swallow the click itself.
    ModuleFixture f;
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
    auto* prev = wizard->findChild<QPushButton*>(QStringLiteral("PrevButton"));
    auto* pages = wizard->findChild<QStackedWidget*>();
    ASSERT_TRUE(next && prev && pages);
    const int startPage = pages->currentIndex();
    // A real press and release, unlike click(), goes through the application's focus handling, and
    // that is the path under test.
    QTest::mouseClick(next, Qt::LeftButton);
    ModuleFixture::Settle();
    EXPECT_NE(pages->currentIndex(), startPage);
    EXPECT_FALSE(next->hasFocus());
    QTest::mouseClick(prev, Qt::LeftButton);
    ModuleFixture::Settle();
    EXPECT_EQ(pages->currentIndex(), startPage);
    EXPECT_EQ(f.Stop(), 1);
}

TEST(PelorixModule, TheArrowKeysJogTheStageThroughTheWindow) {
    ModuleFixture f;
    ASSERT_EQ(f.Load(0), 1);
    // Real time for the jog: at the fixture's speed-up X reaches the end of its travel within
    // 40 ms, which a busy machine can spend between the key and the look.
    f.sim.SetSpeedUp(1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    const int starts = f.sim.Report(0).Starts;
    QTest::keyPress(wizard, Qt::Key_Right);
    EXPECT_EQ(f.sim.Report(0).Running, 1);
    // Auto-repeat while the key is held: a release and a press each time; X keeps going.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(wizard, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(wizard, &press);
    }
    EXPECT_EQ(f.sim.Report(0).Running, 1);
    EXPECT_EQ(f.sim.Report(0).Starts, starts + 1);
    QTest::keyRelease(wizard, Qt::Key_Right);
    EXPECT_EQ(f.sim.Report(0).Running, 0);
    // Alt+Down moves the speed slider one step.
    auto* slider = wizard->findChild<QSlider*>(QStringLiteral("RxSliderXY"));
    ASSERT_NE(slider, nullptr);
    const int before = slider->value();
    QTest::keyPress(wizard, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(slider->value(), before - 5);
    EXPECT_EQ(f.sim.Report(1).Running, 0);
    // A key or a mouse button held while the window loses the keyboard and mouse: its release
    // goes elsewhere, and the jog stops now.
    auto* right = wizard->findChild<QPushButton*>(QStringLiteral("ButtonRight"));
    ASSERT_NE(right, nullptr);
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "key");
        if (mouse)
            QTest::mousePress(right, Qt::LeftButton);
        else
            QTest::keyPress(wizard, Qt::Key_Right);
        EXPECT_EQ(f.sim.Report(0).Running, 1);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(wizard, &deactivate);
        EXPECT_EQ(f.sim.Report(0).Running, 0);
        EXPECT_FALSE(right->isDown());
    }
    EXPECT_EQ(f.Stop(), 1);
}

TEST(PelorixModule, TheWizardOpenedFromAModalWindowBelongsToIt) {
    OwnedModuleFixture f;
    ASSERT_EQ(f.loaded, 1);
    QDialog& capture = f.capture;
    QWidget* parent = nullptr;
    bool visible = false;
    // The callback runs inside capture.exec() below, while the dialog is the active modal window.
    // Parent and visibility are read there because Stop closes the wizard before the dialog is
    // accepted.
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(f.Start(), 1);
        if (QWidget* wizard = ModuleFixture::Wizard()) {
            parent = wizard->parentWidget();
            visible = wizard->isVisible();
        }
        EXPECT_EQ(f.Stop(), 1);
        static_cast<QDialog*>(modal)->accept();
    });
    capture.exec();
    EXPECT_EQ(parent, &capture);  // not blocked by the capture window's modal state
    EXPECT_TRUE(visible);
    EXPECT_EQ(ModuleFixture::Wizard(), nullptr);
}

TEST(PelorixModule, StopWizardAtAnyMomentOfARunLeavesNothingBehind) {
    ModuleFixture f;
    f.WriteStageIni(
        "[Common]\nPulseDuration=20\nWaitBusy=20\n[axisY]\nUsed=1\nSteps=2\n[axisX]\nSteps=3\n");
    // A load cycle of 400 ms, so that some stops land in the tester's busy wait.
    f.sim.SetTester(kTesterReacts, 0, 20000);
    ASSERT_EQ(f.Load(0), 1);
    // Three X steps by two Y steps make six loads of 400 ms. Even 1900 ms after the click fewer
    // than five whole loads have passed, so each delay lands inside the run.
    for (int delayMs : {10, 250, 700, 1900}) {
        SCOPED_TRACE(delayMs);
        ASSERT_EQ(f.Start(), 1);
        ModuleFixture::Settle();
        QWidget* wizard = ModuleFixture::Wizard();
        ASSERT_NE(wizard, nullptr);
        auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
        for (int i = 0; i < 3; ++i) {
            next->click();
            ModuleFixture::Settle();
        }
        // Armed before the click, so that the shortest delay can fire while the click's own
        // handlers are still at work.
        QTimer::singleShot(delayMs, [&] { f.Stop(); });
        ModuleFixture::ClickInLoop(next);
        // Waits longer than the delay, so the stop has fired before the checks and cannot hit the
        // window of the next round.
        ModuleFixture::Settle(delayMs + 50);
        EXPECT_EQ(ModuleFixture::Wizard(), nullptr);
        for (int c : {0, 1, 2}) {
            // Checked for the third controller too, since the window powers all three.
            EXPECT_EQ(f.sim.Report(c).Running, 0);
            EXPECT_EQ(f.sim.Report(c).Powered, 0);
        }
    }
    EXPECT_EQ(f.Unload(), 1);
}

TEST(PelorixModule, AStopDuringALoadAndANewStartMoveNothingUntilTheTesterHasLetGo) {
    // Declared before the fixture so that the log's folder outlives the driver writing into it.
    TempAppFolder logFolder;
    const QString log = logFolder.File("events.log");
    ModuleFixture f(QStringLiteral(USMC_SIM), log);
    f.WriteStageIni("[Common]\nPulseDuration=20\nWaitBusy=20\n[axisX]\nSteps=3\nOffset=500\n");
    // A load of four seconds: the old window powers the motors off and the new one on again
    // (300 ms for each controller each time) well within it.
    f.sim.SetTester(kTesterReacts, 0, 200000);
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    QPushButton* next = ModuleFixture::ToIndenterPrompt(wizard);
    ASSERT_EQ(next->text(), QStringLiteral("Старт >"));
    next->click();
    // Waits for the pulse itself, because the run first moves the axis; a stop before the pulse
    // would not test the load.
    ASSERT_TRUE(ModuleFixture::SettleUntil([&] { return f.TesterBusy(); }));
    const int pulses = f.sim.PulseCount();
    // The caller's stage button released and pressed again in one pass, as a double click
    // during the load gives it.
    EXPECT_EQ(f.Stop(), 1);
    // Start does not refuse while the tester is busy: the window opens, but its movement stays
    // locked, as the status and the arrow button show below.
    EXPECT_EQ(f.Start(), 1);
    QWidget* fresh = ModuleFixture::Wizard();
    ASSERT_NE(fresh, nullptr);
    ModuleFixture::Settle(20);
    auto* right = fresh->findChild<QPushButton*>(QStringLiteral("ButtonRight"));
    auto* status = fresh->findChild<QLabel*>(QStringLiteral("LabelStatus"));
    ASSERT_TRUE(right && status);
    EXPECT_FALSE(right->isEnabled());
    EXPECT_EQ(status->text(), QStringLiteral("Идёт нагружение…"));
    // The key is tried apart from the disabled button, because it reaches the window by another
    // way.
    QTest::keyPress(fresh, Qt::Key_Right);
    EXPECT_EQ(f.sim.Report(0).Running, 0);
    QTest::keyRelease(fresh, Qt::Key_Right);
    // Once the tester has let go the arrows come back; the stopped run made nothing more.
    ASSERT_TRUE(ModuleFixture::SettleUntil([&] { return !f.TesterBusy(); }));
    // A wait of its own: the window learns of the tester's release through its own events, some
    // time after the driver's clock has passed it.
    ASSERT_TRUE(ModuleFixture::SettleUntil([&] { return right->isEnabled(); }));
    EXPECT_TRUE(status->text().isEmpty());
    ModuleFixture::Settle(200);
    EXPECT_EQ(f.sim.PulseCount(), pulses);
    EXPECT_EQ(f.Stop(), 1);
    const std::vector<std::string> faults = SimEvents::Read(log).MovesDuringLoads();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(PelorixModule, NextTakesWhatTheFieldsShowAndStopsAtOneItCannotTake) {
    ModuleFixture f;
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
    next->click();
    ModuleFixture::Settle();
    ASSERT_EQ(ModuleFixture::PageName(wizard), QStringLiteral("Panel_3"));
    // Switches the Y axis on, so that its offset is among the fields checked.
    wizard->findChild<QCheckBox*>(QStringLiteral("YCheckBox"))->click();
    auto* yOffset = wizard->findChild<QLineEdit*>(QStringLiteral("YOffset"));
    auto* xStep = wizard->findChild<QLineEdit*>(QStringLiteral("XCurEdit"));
    // What the window shows but its edits never took: an offset beyond the range, an empty step.
    yOffset->setText(QStringLiteral("6000"));
    xStep->setText(QString());
    // The callback is armed first, since the click returns only after the box is closed. ASSERT_NE
    // can stand only in the inner function, which returns nothing; the outer one returns the text.
    const auto nextRefused = [&] {
        QString text;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ошибка"));
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        next->click();
        ModuleFixture::Settle();
        EXPECT_EQ(ModuleFixture::PageName(wizard), QStringLiteral("Panel_3"));
        return text;
    };
    EXPECT_EQ(
        nextRefused(),
        QStringLiteral("Ось X, поле «Длина шага, мкм»: введите целое число от -99999 до 999999."));
    // Both fields are wrong, yet one is reported at a time, X before Y, and the focus goes to the
    // field named.
    EXPECT_EQ(wizard->focusWidget(), xStep);
    xStep->setText(QStringLiteral("102"));
    EXPECT_EQ(nextRefused(),
              QStringLiteral("Ось Y, поле «Смещение, мкм»: введите целое число от -5000 до 5000."));
    EXPECT_EQ(wizard->focusWidget(), yOffset);
    yOffset->setText(QStringLiteral("-52"));
    // Enter presses "Дальше >": the check passes and the matrix is shown.
    QTest::keyClick(wizard, Qt::Key_Return);
    ModuleFixture::Settle();
    EXPECT_EQ(ModuleFixture::PageName(wizard), QStringLiteral("Panel_6"));
    // Accepted numbers are adjusted before use, and the fields show the result: 102 becomes 100
    // and -52 becomes -50.
    EXPECT_EQ(xStep->text(), QStringLiteral("100"));
    EXPECT_EQ(yOffset->text(), QStringLiteral("-50"));
    EXPECT_EQ(f.Stop(), 1);
    const StageIni ini = StageIni::Load(f.folder.File("Stage.ini"));
    // The settings are read after Stop and hold the adjusted -50, not the typed -52.
    EXPECT_EQ(ini.ReadFloat("axisY", "Offset", 0), -50);
    EXPECT_EQ(ini.ReadInteger("axisY", "Used", 0), 1);
}

TEST(PelorixModule, TheStartUpCalibrationIsShownAndCanBeCancelled) {
    ModuleFixture f;
    f.sim.SetSpeedUp(1);  // the axes are still on their way when the operator cancels
    bool shown = false;
    QString box;
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("StageCalibration"));
        for (QLabel* label : modal->findChildren<QLabel*>())
            shown = shown || label->text() == QStringLiteral("Калибровка стола…");
        // Armed while the calibration window is still open, so that it is ready for the message
        // that follows the cancel.
        WhenModal([&](QWidget* next) {
            if (auto* message = qobject_cast<QMessageBox*>(next)) {
                box = message->text();
                message->button(QMessageBox::Ok)->click();
            }
        });
        // The dialog is the timer's context object, so the click is dropped if the dialog is
        // destroyed before the 200 ms are over.
        QTimer::singleShot(200, modal, [modal] {
            modal->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
    });
    // A cancel counts as not loaded: Load answers 0, and Start further down refuses as well.
    EXPECT_EQ(f.Load(0), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(box,
              QStringLiteral(
                  "Калибровка стола отменена.\nПрограмма работает без моторизированного стола."));
    for (int c : {0, 1}) {
        EXPECT_EQ(f.sim.Report(c).Running, 0);
        EXPECT_EQ(f.sim.Report(c).Zeroings, 0);
    }
    EXPECT_EQ(f.Start(), 0);
}

TEST(PelorixModule, AWarningComesUpAboveTheModalWindowInFront) {
    OwnedModuleFixture f;
    ASSERT_EQ(f.loaded, 1);
    QDialog& capture = f.capture;
    QWidget* parent = nullptr;
    bool onTop = false;
    WhenModal([&](QWidget*) {
        // Raised only now, because the fixture's constructor has already loaded the module and
        // needed healthy readings for that. Start checks the health again and is refused by the
        // "No".
        f.sim.SetTemperature(0, 65);
        WhenModal([&](QWidget* modal) {
            parent = modal->parentWidget();
            onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (auto* message = qobject_cast<QMessageBox*>(modal))
                message->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(f.Start(), 0);
        capture.accept();
    });
    capture.exec();
    // The dialog in front is the parent, not the owner window handed to Load, which is blocked
    // while the dialog is modal.
    EXPECT_EQ(parent, &capture);
    EXPECT_TRUE(onTop);
}

// The program's measurer as the capture window hands it in: every second point refused.
struct AlternateMeasurer : PointMeasurer {
    // Keeps the number of points and the name so that the test can compare them with the matrix
    // and the name field.
    void BeginSeries(const std::vector<TraversePoint>& series, const QString& given) override {
        points = int(series.size());
        name = given;
    }
    void BeginPoint(const TraversePoint& point) override { column = point.column; }
    // Answers on the first poll. Columns count from 1, so of four points 1 and 3 are measured, and
    // 2 and 4 are refused.
    PointVerdict PollPoint() override {
        return column % 2 == 0 ? PointVerdict::Refused : PointVerdict::Measured;
    }
    void BeginSharpness() override {}
    // Every height is equally sharp and ready at once, so the focus search ends without a real
    // picture.
    bool PollSharpness(double& sharpness) override {
        sharpness = 1;
        return true;
    }
    // Stays false for a series that was broken off, so `ended` proves a traverse run to its end.
    void EndSeries(bool stopped) override { ended = !stopped; }
    int points = 0, column = 0;
    QString name;
    bool ended = false;
};

TEST(PelorixModule, TheMatrixPageOffersTheTraverseWhileTheProgramMeasures) {
    ModuleFixture f;
    f.WriteStageIni(
        "[Common]\nPulseDuration=20\nWaitBusy=20\n[axisX]\nSteps=4\n"
        "[Traverse]\nSettle=20\nFocusSettle=5\nFocusRange=4\nFocusCoarseStep=2\n"
        "FocusFineStep=1\n");
    f.sim.SetTester(kTesterReacts, 0, 5000);
    // Resolved here because the fixture binds only the four exports that all its tests share.
    auto setMeasurer = reinterpret_cast<SetPointMeasurerFn>(f.library.Resolve("SetPointMeasurer"));
    ASSERT_NE(setMeasurer, nullptr);
    ASSERT_EQ(f.Load(0), 1);
    ASSERT_EQ(f.Start(), 1);
    ModuleFixture::Settle();
    QWidget* wizard = ModuleFixture::Wizard();
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("NextButton"));
    auto* panel = wizard->findChild<QWidget*>(QStringLiteral("AutoPanel"));
    auto* choice = wizard->findChild<QCheckBox*>(QStringLiteral("AutoMeasureCheck"));
    auto* name = wizard->findChild<QLineEdit*>(QStringLiteral("SeriesNameEdit"));
    auto* progress = wizard->findChild<QLabel*>(QStringLiteral("LabelProgress"));
    ASSERT_TRUE(next && panel && choice && name && progress);
    for (int i = 0; i < 2; ++i) {
        next->click();
        ModuleFixture::Settle();
    }
    ASSERT_EQ(ModuleFixture::PageName(wizard), QStringLiteral("Panel_6"));
    EXPECT_FALSE(panel->isVisible()) << "offered only while the program measures";
    AlternateMeasurer measurer;
    // Given while the window is already open on the matrix page: the panel has to appear without
    // the page being entered again.
    setMeasurer(&measurer);
    ModuleFixture::Settle();
    EXPECT_TRUE(panel->isVisible());
    choice->click();
    name->setText(QStringLiteral("Шестерня 12"));

    next->click();  // the indenter prompt
    ModuleFixture::Settle();
    next->click();  // "Старт >"
    // The text alone would not do, as the button also carries it on earlier pages; visible with
    // this text after the start means the loads are finished.
    ASSERT_TRUE(ModuleFixture::SettleUntil(
        [&] { return next->isVisible() && next->text() == QStringLiteral("Дальше >"); }));
    EXPECT_EQ(f.sim.PulseCount(), 4);
    next->click();  // the traverse, then the refused points one by one
    ASSERT_TRUE(ModuleFixture::SettleUntil(
        [&] { return ModuleFixture::PageName(wizard) == QStringLiteral("Panel_2"); }));
    EXPECT_EQ(progress->text(), QStringLiteral("Измерено 2 из 4"));
    EXPECT_EQ(measurer.points, 4);
    EXPECT_EQ(measurer.name, QStringLiteral("Шестерня 12"));
    EXPECT_TRUE(measurer.ended);
    auto* column = wizard->findChild<QLabel*>(QStringLiteral("LabelStepX"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->text(), QStringLiteral("Шаг X = 2"));
    next->click();
    // The page is already Panel_2 from the first refused point, so the step label is what tells
    // that the stage has gone on to column 4.
    ASSERT_TRUE(ModuleFixture::SettleUntil([&] {
        return ModuleFixture::PageName(wizard) == QStringLiteral("Panel_2") &&
               column->text() == QStringLiteral("Шаг X = 4");
    }));
    next->click();
    EXPECT_TRUE(ModuleFixture::SettleUntil(
        [&] { return ModuleFixture::PageName(wizard) == QStringLiteral("Panel_10"); }));
    // The measurer is declared after the fixture and is destroyed before it, so the module must
    // let go of the pointer before the fixture's destructor calls Unload.
    setMeasurer(nullptr);
    EXPECT_EQ(f.Stop(), 1);
}

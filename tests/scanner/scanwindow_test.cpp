/*
 * Drives complete scan runs through the main window with SANE's test backend and checks what the
 * operator is left with: listed names, files, counter, message boxes, progress window. A click on
 * the scan button returns when the run is over, so the checks simply follow it. Tests that
 * interfere during a run replace the form's Scanning object with one built on an ObservedSaneApi,
 * whose hooks act between the backend's starts and reads. Start has to come first, and UseFeeder
 * after any such replacement, because the source choice lives in the object being replaced.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>

#include "imagefiles.h"
#include "mainformfixture.h"
#include "modal.h"
#include "sanetestconfig.h"
#include "scanacquisition.h"
#include "scanprogress.h"
#include "scansourcedialog.h"

namespace {

// Serves both as the source set directly and as the entry picked in the dialog, so it has to match
// the backend's own spelling exactly.
const QString kFeeder = QStringLiteral("Automatic Document Feeder");

// The main window with SANE's test backend as its only scanner.
class ScanWindow : public ::testing::Test {
  protected:
    // The configuration is created before the form, so it is in place when the form starts. The
    // returned form belongs to the fixture member f.
    TMainForm& Start(const QByteArray& options = {}) {
        config = std::make_unique<SaneTestConfig>(options);
        TMainForm& form = f.Start();
        form.resize(1200, 700);
        form.show();
        // What the window looks like whenever a page is listed.
        QObject::connect(form.ListImage->model(), &QAbstractItemModel::rowsInserted, [&form, this] {
            // Runs inside the scan button's click, once per listed page, so a run of ten pages
            // leaves ten values in each list.
            enabledDuringRun << form.isEnabled();
            // Both parts matter: a progress window that was visible but disabled along with the
            // form could not take a click on its cancel button.
            progressShown << (form.Scanning->Progress->isVisible() &&
                              form.Scanning->Progress->isEnabled());
        });
        return form;
    }
    // Sets the choice without opening the dialog. It reaches only the scanner of the current
    // Scanning object.
    void UseFeeder(TMainForm& form) {
        form.Scanning->Scanner().SetChoice({"test:0", kFeeder, {}, 0});
    }
    // Row order and repeated names are kept; the test without numbering counts on seeing one name
    // ten times.
    QStringList Names(TMainForm& form) {
        QStringList names;
        for (int i = 0; i < form.ListImage->count(); ++i) names << form.ListImage->item(i)->text();
        return names;
    }

    // Declared before f and therefore destroyed after it, so the configuration outlives the form.
    std::unique_ptr<SaneTestConfig> config;
    MainFormFixture f;
    // Filled by the connection made in Start and not cleared between runs, so compare it after the
    // first run of a test.
    QList<bool> enabledDuringRun;
    QList<bool> progressShown;
};

}  // namespace

TEST_F(ScanWindow, OperatorChoosesTheFeederAndScansTenNumberedPages) {
    TMainForm& form = Start("mode Color\ntest-picture \"Color pattern\"");
    QStringList devicesListed;
    // The handler has to be registered before the trigger below, which does not return until the
    // dialog has closed.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TScanSourceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->DeviceList->count(); ++i)
            devicesListed << dialog->DeviceList->item(i)->text();
        // The second device is taken so that a choice that was never stored cannot pass by
        // matching the first entry.
        dialog->DeviceList->setCurrentRow(1);
        dialog->SourceBox->setCurrentText(kFeeder);
        dialog->ResolutionBox->setCurrentText("75");
        QTest::mouseClick(dialog->ApplyButton, Qt::LeftButton);
    });
    form.MainToolBar->TwainSetupItem->trigger();
    EXPECT_EQ(devicesListed,
              (QStringList{"Noname frontend-tester (test:0)", "Noname frontend-tester (test:1)"}));
    EXPECT_EQ(form.Scanning->Scanner().Choice().device, "test:1");
    EXPECT_EQ(form.Scanning->Scanner().Choice().source, kFeeder);
    EXPECT_EQ(form.Scanning->Scanner().Choice().resolutionDpi, 75);

    form.MainToolBar->ScanerBnt->click();

    // The counter gives each page its number before it is raised: ten pages are named 0 to 9 and
    // leave the counter at 10.
    QStringList expected;
    for (int i = 0; i < 10; ++i) expected << QStringLiteral("NewImage%1.jpg").arg(i);
    EXPECT_EQ(Names(form), expected);
    // Fatal, because last() below must not be called on an empty list.
    ASSERT_EQ(form.ImagePathList.size(), 10);
    EXPECT_EQ(form.ImagePathList.last(), f.folder.File("Image/NewImage9.jpg"));
    for (const QString& path : form.ImagePathList)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(form.ListImage->currentRow(), 9);
    EXPECT_EQ(form.ScanCounter, 10);
    // 40 x 30 mm at 75 dpi, shown.
    EXPECT_NEAR(form.WorkBitmap.width(), 118, 1);
    // At 75 dpi, 40 mm give 40 / 25.4 * 75 = 118.1 pixels and 30 mm give 88.6; one pixel of
    // tolerance covers the rounding.
    EXPECT_NEAR(form.WorkBitmap.height(), 89, 1);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.MainToolBar->RemButton->isEnabled());
    EXPECT_TRUE(form.MainToolBar->RemAllButton->isEnabled());
    // Comparing with exactly ten values also proves that the pages were listed one by one during
    // the run.
    EXPECT_EQ(enabledDuringRun, QList<bool>(10, false))
        << "the window accepts no input during the run";
    EXPECT_EQ(progressShown, QList<bool>(10, true));
    EXPECT_FALSE(form.Scanning->Progress->isVisible());
    EXPECT_EQ(form.Scanning->Progress->PageLabel->text(), QStringLiteral("Страница: 10"));
    // The feeder running empty after its tenth page is the ordinary end of a run and brings no
    // message.
    EXPECT_TRUE(f.prompter.boxes.isEmpty());

    // The choice is remembered: the dialog opens on it, and "Отмена" keeps it.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TScanSourceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->DeviceList->currentRow(), 1);
        EXPECT_EQ(dialog->SourceBox->currentText(), kFeeder);
        EXPECT_EQ(dialog->ResolutionBox->currentText(), "75");
        // The source is changed before cancelling, so the check below shows that the edit is
        // dropped, not merely that nothing was touched.
        dialog->SourceBox->setCurrentText("Flatbed");
        QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    });
    form.MainToolBar->TwainSetupItem->trigger();
    EXPECT_EQ(form.Scanning->Scanner().Choice().source, kFeeder);
}

TEST_F(ScanWindow, WithoutAutoNumberingEveryPageReplacesTheSameFile) {
    TMainForm& form = Start();
    // Any value but 0 would do: it makes the reset by the menu item visible.
    form.ScanCounter = 5;
    form.MainToolBar->AutoNumberItem->trigger();
    // The item starts out checked, so a single trigger turns numbering off.
    ASSERT_FALSE(form.MainToolBar->AutoNumberItem->isChecked());
    EXPECT_EQ(form.ScanCounter, 0);
    UseFeeder(form);
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(Names(form), QStringList(10, "NewImage.jpg"));
    // Pages are still counted although the number no longer enters the name.
    EXPECT_EQ(form.ScanCounter, 10);
    // Ten rows in the list, yet one file on disk: each page overwrote the one before.
    EXPECT_EQ(QDir(f.folder.File("Image")).entryList(QDir::Files), QStringList{"NewImage.jpg"});
}

TEST_F(ScanWindow, FlatbedGivesOnePageAsABitmapWhenChosen) {
    TMainForm& form = Start();
    // The number goes between base name and extension, so counter 0 makes Скан0.bmp of this path.
    form.ScanFilePath = f.folder.File("Image/Скан.bmp");
    form.ScanFileType = 1;
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(Names(form), QStringList{"Скан0.bmp"});
    EXPECT_TRUE(QFileInfo::exists(f.folder.File("Image/Скан0.bmp")));
    EXPECT_EQ(form.ScanCounter, 1);
}

// The page shown is the page as scanned, not what its JPEG file decodes to.
TEST_F(ScanWindow, PageIsShownAsScannedNotDecodedFromItsFile) {
    TMainForm& form = Start("test-picture Grid");
    form.ScanFilePath = f.folder.File("Image/Скан.bmp");
    form.ScanFileType = 1;
    form.MainToolBar->ScanerBnt->click();
    // The bitmap keeps each pixel and serves as the reference for the second scan, which delivers
    // the same test picture.
    const QImage scanned = LoadImageFile(f.folder.File("Image/Скан0.bmp"));
    ASSERT_FALSE(scanned.isNull());
    // ScanFilePath still ends in .bmp; the type alone turns the next name into Скан1.jpg.
    form.ScanFileType = 2;
    form.MainToolBar->ScanerBnt->click();
    ASSERT_EQ(form.ImagePathList,
              (QStringList{f.folder.File("Image/Скан0.bmp"), f.folder.File("Image/Скан1.jpg")}));
    EXPECT_EQ(form.ListImage->currentRow(), 1);
    EXPECT_TRUE(form.WorkBitmap == scanned);
    // Without this the check above would prove nothing: a picture that survived JPEG unchanged
    // would look the same either way.
    EXPECT_FALSE(LoadImageFile(f.folder.File("Image/Скан1.jpg")) == scanned)
        << "a grid does not come back unchanged from a JPEG";
}

TEST_F(ScanWindow, CancelFromTheProgressWindowKeepsThePagesWritten) {
    // Reads are capped at 2000 bytes, so a page arrives in many small pieces and the cancel can
    // fall between them.
    TMainForm& form = Start("read-limit true\nread-limit-size 2000");
    UseFeeder(form);
    QObject::connect(form.ListImage->model(), &QAbstractItemModel::rowsInserted, [&form] {
        // The zero timer puts the click off until the event loop runs again, after the list has
        // finished inserting the second page.
        if (form.ListImage->count() == 2)
            QTimer::singleShot(0, [&form] {
                QTest::mouseClick(form.Scanning->Progress->CancelButton, Qt::LeftButton);
            });
    });
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(Names(form), (QStringList{"NewImage0.jpg", "NewImage1.jpg"}));
    EXPECT_EQ(form.ScanCounter, 2);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(f.prompter.boxes.isEmpty()) << "a cancel is the operator's own choice";
    EXPECT_FALSE(form.Scanning->Scanner().Busy());

    // The scanner is ready for the next run.
    form.MainToolBar->ScanerBnt->click();
    // The list is not emptied between runs, so this one begins at three entries; the count of 2
    // does not recur and no cancel is sent.
    EXPECT_GT(form.ListImage->count(), 2);
}

TEST_F(ScanWindow, BackendErrorInTheMiddleShowsWhyAndKeepsEarlierPages) {
    TMainForm& form = Start();
    auto api = std::make_unique<ObservedSaneApi>();
    // Moving the pointer below hands over ownership but leaves the object where it is, so this
    // reference stays usable for reading the counters.
    ObservedSaneApi& observed = *api;
    observed.beforeStart = [&observed](SANE_Handle handle, int start) {
        // Starts are numbered from 1: the fourth fails, after pages 0, 1 and 2 have been listed.
        if (start == 4) observed.SetOption(handle, "read-return-value", "SANE_STATUS_JAMMED");
    };
    form.Scanning = std::make_unique<ScanAcquisition>(&form, std::move(api));
    UseFeeder(form);
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(Names(form), (QStringList{"NewImage0.jpg", "NewImage1.jpg", "NewImage2.jpg"}));
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(f.prompter.boxes[0].text,
              QStringLiteral("Сканирование остановлено: Замятие бумаги в устройстве подачи"));
    EXPECT_TRUE(form.isEnabled());
    // The error path has to close the device as well.
    EXPECT_EQ(observed.closes, observed.opens);
}

TEST_F(ScanWindow, PageThatCannotBeWrittenEndsTheRunWithTheFileNamed) {
    TMainForm& form = Start();
    // Disabled by hand, so that a run which wrongly enabled them for an empty list would show.
    form.MainToolBar->RemButton->setEnabled(false);
    form.MainToolBar->RemAllButton->setEnabled(false);
    form.ScanFilePath = f.folder.File("Нет такой папки/NewImage.jpg");
    UseFeeder(form);
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(form.ListImage->count(), 0);
    // A page that was not written does not use up a number.
    EXPECT_EQ(form.ScanCounter, 0);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(f.prompter.boxes[0].text,
              QStringLiteral("Не удалось записать файл:\n") +
                  QDir::toNativeSeparators(f.folder.File("Нет такой папки/NewImage0.jpg")) +
                  "\nФайл или папка не найдены");
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.MainToolBar->RemButton->isEnabled())
        << "an empty list leaves the close buttons as they were";
    EXPECT_FALSE(form.Scanning->Scanner().Busy());
}

// The scan that froze at its first click: thirty A4 colour pages at 300 dpi (26 MB each, as the
// operator scans) from the flatbed in a row, each frame's reader thread started and ended by the
// backend in the one helper. A helper that froze would end its run with a box after the silence
// limit (cut short here) instead of hanging.
TEST_F(ScanWindow, ThirtyScansInARowNoneFreezes) {
    TMainForm& form = Start("mode Color\nresolution 300.0\nbr_x 210.0\nbr_y 297.0");
    auto api = std::make_unique<ObservedSaneApi>();
    api->SetSilenceLimitMs(15000);
    ObservedSaneApi& observed = *api;
    form.Scanning = std::make_unique<ScanAcquisition>(&form, std::move(api));
    form.MainToolBar->AutoNumberItem->trigger();  // one file rewritten by every page
    for (int run = 1; run <= 30; ++run) {
        SCOPED_TRACE(run);
        form.MainToolBar->ScanerBnt->click();
        // The flatbed gives one page per click, so the row count equals the run number; the fatal
        // check stops at the first run that fails.
        ASSERT_EQ(form.ListImage->count(), run);
        // The streamed text is evaluated only when the check fails, so boxes[0] is not touched
        // while the list is empty.
        ASSERT_TRUE(f.prompter.boxes.isEmpty()) << f.prompter.boxes[0].text.toStdString();
        EXPECT_TRUE(form.isEnabled());
    }
    EXPECT_EQ(form.ScanCounter, 30);
    EXPECT_EQ(observed.inits, 1) << "one helper for all the runs";
    // 210 mm at 300 dpi: 210 / 25.4 * 300 = 2480.3 pixels.
    EXPECT_NEAR(form.WorkBitmap.width(), 2480, 1);
}

// The helper killed, or stopped so that it sends nothing, while the third page arrives: the run
// ends with a box naming the scanner, the two pages before stay written and listed, the helper is
// gone, and the next scan starts a new one. The pages (A4 at 300 dpi, 8.7 MB) are far larger than
// what the pipe and the program may hold of a page ahead of its reading (two pipes' worth).
TEST_F(ScanWindow, HelperThatDiesOrFallsSilentMidPageEndsTheRunNamingTheScanner) {
    struct Case {
        const char* name;
        int signal;
        const char* text;
    };
    // SIGKILL ends the helper, so its loss shows at once; SIGSTOP leaves it alive but mute, and
    // only the silence limit of 300 ms, the 0.3 s of the message, can reveal it.
    const Case cases[] = {
        {"killed", SIGKILL,
         "Сканер test:0 недоступен: программа сканирования hardness-scan завершилась"},
        {"silent", SIGSTOP,
         "Сканер test:0 не отвечает 0.3 с: программа сканирования hardness-scan остановлена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through both passes, so the box of the first would otherwise be
        // counted in the second.
        f.prompter.boxes.clear();
        TMainForm& form = Start("resolution 300.0\nbr_x 210.0\nbr_y 297.0");
        auto api = std::make_unique<ObservedSaneApi>();
        ObservedSaneApi& observed = *api;
        observed.SetSilenceLimitMs(300);
        qint64 helper = 0;
        observed.afterRead = [&](int start) {
            // A nonzero helper also marks the signal as sent, so it goes out once, after the first
            // read of the third page.
            if (start != 3 || helper) return;
            helper = observed.HelperPid();
            ::kill(pid_t(helper), c.signal);
        };
        form.Scanning = std::make_unique<ScanAcquisition>(&form, std::move(api));
        UseFeeder(form);
        form.MainToolBar->ScanerBnt->click();
        const QStringList pages{"NewImage0.jpg", "NewImage1.jpg"};
        EXPECT_EQ(Names(form), pages);
        for (const QString& page : pages)
            EXPECT_TRUE(QFileInfo::exists(f.folder.File("Image/" + page)));
        ASSERT_EQ(f.prompter.boxes.size(), 1);
        EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(f.prompter.boxes[0].text,
                  QStringLiteral("Сканирование остановлено: ") + QString::fromUtf8(c.text));
        EXPECT_TRUE(form.isEnabled());
        EXPECT_FALSE(form.Scanning->Scanner().Busy());
        // Fatal, because kill with process 0 addresses the test's own process group and would
        // succeed.
        ASSERT_GT(helper, 0);
        EXPECT_EQ(observed.HelperPid(), 0);
        // Signal 0 delivers nothing and only asks whether the process exists. A process that ended
        // but was not waited for still exists, so this also proves it was reaped.
        EXPECT_NE(::kill(pid_t(helper), 0), 0) << "the helper is gone";

        // The hook refers to locals of this pass, while the api holding it lives on in the form.
        observed.afterRead = {};
        form.MainToolBar->ScanerBnt->click();
        // Two pages kept from the broken run plus ten from the full feeder.
        EXPECT_EQ(form.ListImage->count(), 12) << "a new helper scans";
        EXPECT_EQ(f.prompter.boxes.size(), 1);
    }
}

// "Отмена" while the third page arrives: the run ends quietly with the two pages before, and the
// helper whose backend was stopped in the middle of a page is ended (pages as large as above).
TEST_F(ScanWindow, CancelInTheMiddleOfAPageEndsTheHelper) {
    TMainForm& form = Start("resolution 300.0\nbr_x 210.0\nbr_y 297.0");
    auto api = std::make_unique<ObservedSaneApi>();
    ObservedSaneApi& observed = *api;
    qint64 helper = 0;
    observed.afterRead = [&](int start) {
        if (start != 3 || helper) return;
        helper = observed.HelperPid();
        // Clicked straight from the read hook, not through a timer, so the cancel arrives with the
        // page partly received.
        QTest::mouseClick(form.Scanning->Progress->CancelButton, Qt::LeftButton);
    };
    form.Scanning = std::make_unique<ScanAcquisition>(&form, std::move(api));
    UseFeeder(form);
    form.MainToolBar->ScanerBnt->click();
    EXPECT_EQ(Names(form), (QStringList{"NewImage0.jpg", "NewImage1.jpg"}));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    ASSERT_GT(helper, 0);
    // Cancelling within a page costs the helper its life, unlike an ordinary end of a run, after
    // which the same one serves the next scan.
    EXPECT_EQ(observed.HelperPid(), 0);
    EXPECT_NE(::kill(pid_t(helper), 0), 0) << "the helper is gone";
    EXPECT_EQ(observed.closes, observed.opens);
}

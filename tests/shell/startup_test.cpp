/*
 * Starts the main window over a prepared folder and checks what it leaves behind: the state of its
 * widgets, the messages caught by the fixture's prompter and the bytes of the configuration files.
 * Input files, and the environment variables for the stage stub, are put in place before Start(),
 * since the start itself reads them. Tests of saving then close the form, or fail the disk for a
 * while, and compare the files with what was there before. The splash and library name tests need
 * no window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "binaryio.h"
#include "datapage.h"
#include "diskfull.h"
#include "dynamiclibrary.h"
#include "groupspage.h"
#include "mainformfixture.h"
#include "namedchild.h"
#include "startform.h"
#include "workingfolders.h"

namespace {

// Encodes the loads in the order given and stores the selected index as it is, so a test can ask
// for an unsorted table or an index past the end. The list has to fit the fixed array of the
// table, as the loop doesn't check it.
QByteArray LoadFile(int32_t selected, std::initializer_list<float> loads) {
    LoadTable table;
    for (float v : loads) table.loads[table.count++] = v;
    table.selectedIndex = selected;
    return EncodeLoadTable(table);
}

// The entry count is the 32-bit integer at byte 4 of both table files, after another four-byte
// field. The tests below overwrite the same place to damage a count.
int32_t CountIn(const QByteArray& bytes) { return binio::GetI32(bytes.constData() + 4); }

// A fixture that can't be opened gives empty bytes instead of a failure here; the test using it
// then fails at its row count.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// With nothing to read, the start creates the working folders and writes both tables at full size
// with a count of zero, but leaves the ruler file unwritten. Defaults are no reason for a message,
// so the prompter has to stay empty.
TEST(Startup, FirstStartInAnEmptyFolder) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    for (const QString& name : WorkingFolderNames())
        EXPECT_TRUE(QFileInfo(f.folder.File(name)).isDir()) << name.toStdString();
    const QByteArray loads = f.folder.Read("Config/Strength.cfg");
    const QByteArray scales = f.folder.Read("Config/Scale.cfg");
    // These two are assertions because CountIn reads at a fixed offset and would run past the end
    // of a shorter file.
    ASSERT_EQ(loads.size(), 408);
    ASSERT_EQ(scales.size(), 5608);
    EXPECT_EQ(CountIn(loads), 0);
    EXPECT_EQ(CountIn(scales), 0);
    EXPECT_FALSE(QFile::exists(f.folder.File("Config/Grid.data")));
    EXPECT_TRUE(form.MeasurePage->SegmentItem->isChecked());
    EXPECT_EQ(form.MainToolBar->PList->count(), 0);
    EXPECT_EQ(form.MainToolBar->MastList->count(), 0);
    EXPECT_EQ(f.progress, (QList<int>{25, 40}));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    EXPECT_EQ(form.RulerSettings.division, 100.0);
    EXPECT_EQ(form.RulerSettings.unitIndex, 3);
    EXPECT_EQ(form.ScanFilePath, f.folder.File("Image/NewImage.jpg"));
    EXPECT_EQ(form.CaptureFilePath, f.folder.File("Image/Кадр.jpg"));
    EXPECT_EQ(Named<QLabel>(&form.Data(), "TitleData")->text(), QString());
}

// The data and groups pages are not built with the window: they are built once it is on screen, or
// at once when asked for, and then show what the window chose before (the tool's database).
TEST(Startup, TheDataAndGroupsPagesAreBuiltOnceTheWindowIsOnScreen) {
    // The tool is chosen while neither page exists, so the three rows seen later prove that a page
    // built late takes over the earlier choice and not just later changes.
    MainFormFixture f;
    f.folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
    TMainForm& form = f.Start();
    EXPECT_EQ(form.findChild<DataPage*>(), nullptr);
    EXPECT_EQ(form.findChild<GroupsPage*>(), nullptr);
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    form.show();
    // Runs the event loop until both pages exist, for 10 seconds at most; without it, work left
    // for after the showing would have no chance to run.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.findChild<DataPage*>() && form.findChild<GroupsPage*>(); }, 10000));
    EXPECT_TRUE(form.PageControl->widget(1)->isAncestorOf(form.findChild<DataPage*>()));
    EXPECT_TRUE(form.PageControl->widget(2)->isAncestorOf(form.findChild<GroupsPage*>()));
    EXPECT_EQ(Named<QTableView>(&form.Data(), "DataTable")->model()->rowCount(), 3);

    // Asked for before the window is shown, the page is built there and then.
    MainFormFixture g;
    g.folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
    TMainForm& hidden = g.Start();
    QTest::mouseClick(hidden.MainToolBar->HVButton, Qt::LeftButton);
    // Switching to the tab has to build the page before the call returns: the window is never
    // shown here and no events are waited for.
    hidden.PageControl->setCurrentIndex(1);
    DataPage* page = hidden.findChild<DataPage*>();
    ASSERT_NE(page, nullptr);
    // Data() has to give the page that already exists, not build a second one.
    EXPECT_EQ(&hidden.Data(), page);
    EXPECT_EQ(Named<QTableView>(page, "DataTable")->model()->rowCount(), 3);
}

// The splash shows the picture drawn from its SVG when the program was built (not the plain
// fill it falls back to), opaque, with its bar below.
TEST(Startup, TheSplashShowsItsBuiltPicture) {
    TStartFormH splash;
    const QImage picture = splash.Picture->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(480, 280));
    EXPECT_FALSE(picture.hasAlphaChannel());
    // Every seventh pixel each way gives 69 by 40 samples of the 480 by 280 picture. A plain fill
    // would leave a single colour in the set, so more than 10 tells the drawn picture from the
    // fallback.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 10) << "only the fallback's fill";
    splash.show();
    splash.SetProgress(40);
    EXPECT_EQ(splash.Progress(), 40);
}

// The selection is kept by index and not by value. The file selects index 2 of {1.0, 2.0, 0.5},
// which is 0.5; after sorting to {0.5, 1.0, 2.0} index 2 is still selected and now means 2.0.
TEST(Startup, TablesAreSortedShownAndWrittenBack) {
    MainFormFixture f;
    f.folder.Write("Config/Strength.cfg", LoadFile(2, {1.0f, 2.0f, 0.5f}));
    ScaleTable scales;
    scales.entries[0] = {QStringLiteral("Объектив 40x"), 0.25f};
    scales.entries[1] = {QStringLiteral("Объектив 10x"), 1.0f};
    scales.entries[2] = {QStringLiteral("Объектив 100x"), 0.1f};
    scales.count = 3;
    f.folder.Write("Config/Scale.cfg", EncodeScaleTable(scales));

    TMainForm& form = f.Start();
    ASSERT_EQ(form.MainToolBar->PList->count(), 3);
    EXPECT_EQ(form.MainToolBar->PList->itemText(0), QStringLiteral("0,500 кгс"));
    EXPECT_EQ(form.MainToolBar->PList->currentIndex(), 2);
    EXPECT_EQ(form.MainToolBar->PList->currentText(), QStringLiteral("2,000 кгс"));
    EXPECT_EQ(form.MainToolBar->MastList->itemText(0), QStringLiteral("Объектив 100x"));
    EXPECT_EQ(form.MainToolBar->MastList->currentIndex(), 0);
    // Read while the form is still open, so the sorted order was written by the start and not by
    // closing.
    const LoadTable written = DecodeLoadTable(f.folder.Read("Config/Strength.cfg"));
    EXPECT_EQ(written.loads[0], 0.5f);
    EXPECT_EQ(written.loads[2], 2.0f);
    EXPECT_EQ(written.selectedIndex, 2);
}

// Each file is cut short in its own way. The load file claims 5000 entries but ends after its
// 8-byte header and two 4-byte loads, so two are kept. The scale file is shorter than a header and
// gives no entries. The ruler file has only its mode byte, which is used, while the division keeps
// its default.
TEST(Startup, DamagedConfigurationFilesAreReadAsFarAsTheyAreSound) {
    MainFormFixture f;
    QByteArray loads = LoadFile(9, {3.0f, 1.0f});
    binio::PutI32(loads.data() + 4, 5000);
    f.folder.Write("Config/Strength.cfg", loads.left(8 + 4 * 2));
    f.folder.Write("Config/Scale.cfg", QByteArray("\x01\x00", 2));
    f.folder.Write("Config/Grid.data", QByteArray("\x03", 1));

    TMainForm& form = f.Start();
    EXPECT_EQ(form.LoadTable.count, 2);
    // The stored index 9 lies outside the two loads kept and becomes 1, the last of them.
    EXPECT_EQ(form.LoadTable.selectedIndex, 1);
    EXPECT_EQ(form.MainToolBar->PList->count(), 2);
    EXPECT_EQ(form.ScaleTable.count, 0);
    EXPECT_TRUE(form.MeasurePage->GridItem->isChecked());
    EXPECT_EQ(form.RulerSettings.division, 100.0);
    // The operator is told once per file what was kept, and the files stay as they are until
    // the tables are edited.
    ASSERT_EQ(f.prompter.boxes.size(), 2);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("ВНИМАНИЕ"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("Strength.cfg")));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("1,000 кгс; 3,000 кгс")));
    EXPECT_TRUE(f.prompter.boxes[1].text.contains(QStringLiteral("Scale.cfg")));
    // Closing normally saves the tables, so this is where the damaged originals could be lost.
    // They have to remain byte for byte, with no further message.
    form.close();
    EXPECT_EQ(f.folder.Read("Config/Strength.cfg"), loads.left(8 + 4 * 2));
    EXPECT_EQ(f.folder.Read("Config/Scale.cfg").size(), 2);
    EXPECT_EQ(f.prompter.boxes.size(), 2);
}

// Byte 0 of the ruler file is the mode and ticks the item with the same index. Values past 3,
// including 255, which is negative where char is signed, have to leave all four items unticked
// instead of indexing beyond them.
TEST(Startup, RulerModeTicksItsMenuItem) {
    const struct {
        char mode;
        int ticked;  // index into the four items, -1 for none
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {char(255), -1}};
    for (const auto& c : cases) {
        MainFormFixture f;
        QByteArray grid(24, '\0');
        grid[0] = c.mode;
        // With the bytes after it zero, a colour of exactly 255 shows that the field starts at
        // byte 20 with its lowest byte first.
        grid[20] = char(255);
        f.folder.Write("Config/Grid.data", grid);
        TMainForm& form = f.Start();
        const QAction* items[] = {form.MeasurePage->NoRulerItem, form.MeasurePage->SegmentItem,
                                  form.MeasurePage->CrossItem, form.MeasurePage->GridItem};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(items[i]->isChecked(), i == c.ticked)
                << "mode " << int(c.mode) << " item " << i;
        EXPECT_EQ(form.RulerSettings.color, 255u);
    }
}

TEST(Startup, ARulerSettingThatCannotBeWrittenIsToldAndTheFileKept) {
    MainFormFixture f;
    QByteArray grid(24, '\0');
    grid[0] = 1;
    f.folder.Write("Config/Grid.data", grid);
    TMainForm& form = f.Start();
    {
        // Lives only for this block, so just the write set off by the menu item fails and the file
        // is read back afterwards.
        FailingDisk disk("Grid.data");
        form.MeasurePage->GridItem->trigger();
    }
    EXPECT_TRUE(form.MeasurePage->GridItem->isChecked()) << "the choice holds for this session";
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(
        QDir::toNativeSeparators(f.folder.File("Config/Grid.data")) +
        "\nНедостаточно места на диске"))
        << qPrintable(f.prompter.boxes[0].text);
    // The old content has to survive whole: a write that emptied the file before failing would be
    // caught here.
    EXPECT_EQ(f.folder.Read("Config/Grid.data"), grid);
}

TEST(Startup, AConfigurationFileThatCannotBeReadIsReportedOnceByName) {
    MainFormFixture f;
    // A path that exists but can't be opened as a file differs from a missing file, which a first
    // start accepts silently.
    QDir().mkpath(f.folder.File("Config/Strength.cfg"));  // a folder where the file should be
    TMainForm& form = f.Start();
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(f.prompter.boxes[0].icon, Prompter::Icon::Error);
    EXPECT_TRUE(f.prompter.boxes[0].text.startsWith(QStringLiteral("Не удалось прочитать")));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("Strength.cfg")));
    EXPECT_FALSE(f.prompter.boxes[0].text.contains(QStringLiteral("Scale.cfg")));
    // Trouble with one table doesn't keep the other from being written at its full size.
    EXPECT_EQ(f.folder.Read("Config/Scale.cfg").size(), 5608);
    form.close();
    EXPECT_EQ(f.prompter.boxes.size(), 1);
}

TEST(Startup, ClosingRewritesBothTablesWithTheCurrentSelection) {
    MainFormFixture f;
    f.folder.Write("Config/Strength.cfg", LoadFile(0, {0.1f, 0.2f}));
    TMainForm& form = f.Start();
    // Both files were there after the start. Removing them makes sure that what is read below was
    // written by closing.
    QFile::remove(f.folder.File("Config/Strength.cfg"));
    QFile::remove(f.folder.File("Config/Scale.cfg"));
    form.MainToolBar->PList->setCurrentIndex(1);
    form.close();
    EXPECT_EQ(DecodeLoadTable(f.folder.Read("Config/Strength.cfg")).selectedIndex, 1);
    EXPECT_EQ(f.folder.Read("Config/Scale.cfg").size(), 5608);
    EXPECT_TRUE(form.ImagePathList.isEmpty());
}

// The extension is dropped whatever its case, and the rest of the name keeps its own case, which
// matters on a case-sensitive file system.
TEST(StageModule, LibraryNamesMapToThisPlatform) {
    EXPECT_EQ(PlatformLibraryFileName("Pelorix.DLL"), QStringLiteral("libPelorix.so"));
    EXPECT_EQ(PlatformLibraryFileName("USMCDLL.dll"), QStringLiteral("libUSMCDLL.so"));
}

TEST(StageModule, WithoutTheLibraryTheProgramStartsWithoutTheStage) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    EXPECT_FALSE(form.Stage.StageReady);
    EXPECT_FALSE(form.Stage.IsLoaded());
    form.close();
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

// Runs once with a stage that answers ready and once with one that doesn't. The library stays
// loaded in both cases, so a refusal changes only StageReady, and closing still has to call the
// unload function.
TEST(StageModule, IsBoundFromAppFolderAndReleasedAtClose) {
    for (const char* ready : {"1", "0"}) {
        MainFormFixture f;
        // Copied under the name that "Pelorix.DLL" maps to on this platform.
        ASSERT_TRUE(QFile::copy(HARDNESS_STAGE_STUB, f.folder.File("libPelorix.so")));
        const QString log = f.folder.File("stage.log");
        qputenv("STAGESTUB_LOG", log.toLocal8Bit());
        qputenv("STAGESTUB_READY", ready);
        TMainForm& form = f.Start();
        EXPECT_EQ(form.Stage.StageReady, ready[0] == '1');
        EXPECT_TRUE(form.Stage.IsLoaded());
        // Taken before closing, while the window still has the handle that was passed to the
        // module.
        const QString handle = QString::number(static_cast<uint32_t>(form.winId()));
        form.close();
        EXPECT_FALSE(form.Stage.IsLoaded());
        // The stub appends a line per call, so comparing the whole log also proves that there was
        // one load, then one unload, and nothing else.
        EXPECT_EQ(QString::fromLocal8Bit(f.folder.Read("stage.log")),
                  QStringLiteral("load %1\nunload\n").arg(handle));
        // The environment belongs to the whole process and would otherwise reach the tests that
        // run later.
        qunsetenv("STAGESTUB_LOG");
        qunsetenv("STAGESTUB_READY");
    }
}

TEST(Startup, OnAFullDiskTheTablesKeepTheirFilesAndTheOperatorIsTold) {
    MainFormFixture f;
    // Loads out of order: the program sorts them and has the file to write again (a file that
    // already holds what would be written is left alone).
    const QByteArray loads = LoadFile(1, {1.0f, 0.5f});
    f.folder.Write("Config/Strength.cfg", loads);
    {
        FailingDisk disk("Config/S");  // the two table files
        TMainForm& form = f.Start();
        // Two failed files share one box, which names each with its reason.
        ASSERT_EQ(f.prompter.boxes.size(), 1);
        EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
        EXPECT_TRUE(f.prompter.boxes[0].text.contains(
            QStringLiteral("Strength.cfg: Недостаточно места на диске")));
        EXPECT_TRUE(f.prompter.boxes[0].text.contains(
            QStringLiteral("Scale.cfg: Недостаточно места на диске")));
        // Closing tries to save again while the disk is still failing, hence the second box.
        form.close();
        EXPECT_EQ(f.prompter.boxes.size(), 2);
    }
    EXPECT_EQ(f.folder.Read("Config/Strength.cfg"), loads);
    EXPECT_FALSE(QFile::exists(f.folder.File("Config/Scale.cfg")));
    // Hidden files are listed too, so a leftover beginning with S is found even if it is marked
    // hidden.
    EXPECT_EQ(QDir(f.folder.File("Config")).entryList({"S*"}, QDir::Files | QDir::Hidden),
              QStringList{"Strength.cfg"})
        << "no temporary file is left";
}

TEST(Startup, TableFilesWithCountsOutOfRangeKeepOnlyTheirSoundEntries) {
    const struct {
        const char* what;
        int32_t count;
    } cases[] = {{"largest count", 0x7fffffff}, {"one past the limit", 101}, {"negative", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainFormFixture f;
        QByteArray loads = LoadFile(0, {0.2f, 1.0f});
        // Only the count is changed; the loads behind it remain intact.
        binio::PutI32(loads.data() + 4, c.count);
        f.folder.Write("Config/Strength.cfg", loads);
        TMainForm& form = f.Start();
        EXPECT_EQ(form.LoadTable.count, 2);
        EXPECT_EQ(form.MainToolBar->PList->count(), 2);
        EXPECT_EQ(form.MainToolBar->PList->currentText(), QStringLiteral("0,200 кгс"));
        ASSERT_EQ(f.prompter.boxes.size(), 1);
        EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("ВНИМАНИЕ"));
        EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("0,200 кгс; 1,000 кгс")));
        form.close();
        EXPECT_EQ(f.folder.Read("Config/Strength.cfg"), loads) << "kept until the operator edits";
    }
}

// A FIFO in place of each text file of ours read at the start: nothing writes to them, so a start
// that opened one to read would never show its window. Each is refused by name instead.
TEST(Startup, AFifoInPlaceOfATextFileIsRefusedByNameAndTheStartGoesOn) {
    MainFormFixture f;
    // The folders are otherwise made by the start, but the FIFOs have to be in place before it.
    QDir().mkpath(f.folder.File("Config"));
    const QStringList files = {"Config/Particulars.txt", "Config/Laboratory.txt",
                               "Config/Ball.txt"};
    for (const QString& name : files)
        ASSERT_TRUE(MakeFifo(f.folder.File(name))) << name.toStdString();
    TMainForm& form = f.Start();
    ASSERT_EQ(f.prompter.boxes.size(), files.size());
    for (const QString& name : files) {
        // Counts the boxes that carry both the file's name and the FIFO reason. One for each name,
        // with as many boxes as files, leaves no room for a repeated or unrelated message.
        const auto named =
            std::count_if(f.prompter.boxes.begin(), f.prompter.boxes.end(), [&](const auto& box) {
                return box.text.contains(QFileInfo(name).fileName()) &&
                       box.text.contains(QStringLiteral("канал (FIFO)"));
            });
        EXPECT_EQ(named, 1) << name.toStdString();
    }
    form.close();
}

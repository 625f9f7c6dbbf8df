/*
 * Drives the main window inside a temporary application folder and checks what its results page
 * shows, deletes, archives and copies. A test usually writes .dat files under Data, starts the
 * form and clicks a method button on the toolbar, which makes the page read that method's file.
 * Further clicks then change the files, and the checks compare widgets, bytes on disk and the
 * message boxes gathered by the fixture's prompter. Faults meant to stop a deletion or a clearing
 * are planted after the page is filled, either as files and folders in the way or through
 * FailingDisk. One test calls AutoArchive directly with fixed times, and another follows a load
 * table through the settings dialogs.
 */
#include "datapage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "addstrdialog.h"
#include "archive.h"
#include "database.h"
#include "datapagecontrols.h"
#include "diskfull.h"
#include "mainformfixture.h"
#include "modal.h"
#include "namedchild.h"
#include "serieschart.h"
#include "setdialog.h"
#include "tempappfolder.h"

namespace {

// A file that does not open fails the test without stopping it: the caller goes on with an empty
// array, so look at this failure before the ones that follow. The folder macro has to expand to a
// string literal, because it is joined to the slash at compile time.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Compares display text, so expected values are written as the user sees them, decimal comma
// included. With a standard Qt model an index outside the table reads as an empty string, so a
// check for "" means something only once the row count is known.
QString Cell(QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column)).toString();
}

QStringList Headers(QAbstractItemModel* model) {
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    return headers;
}

}  // namespace

TEST(DataPageOfTheMainWindow, ShowsADatabaseWrittenByAnotherTool) {
    MainFormFixture f;
    // The click on the method button is what fills the page, so the file has to be in place by
    // then.
    f.folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    DataPage& page = form.Data();
    const DataPageControls ui(page);
    EXPECT_FALSE(ui.DataMode->isHidden());
    EXPECT_EQ(ui.TitleData->text(), "Твердость по Виккерсу (HV)");
    EXPECT_EQ(ui.DCount->text(), "3");
    QAbstractItemModel* grid = ui.DataTable->model();
    EXPECT_EQ(Headers(grid), (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV"}));
    EXPECT_EQ(Cell(grid, 2, 0), "3");
    EXPECT_EQ(Cell(grid, 0, 2), "30,5");
    EXPECT_EQ(Cell(grid, 1, 4), "210,0");
    // Column widths are compared with text measured in the table's own font, so the check does not
    // depend on the fonts of the machine.
    const QFontMetrics metrics(ui.DataTable->font());
    EXPECT_GE(ui.DataTable->columnWidth(0), 30);
    EXPECT_GT(ui.DataTable->columnWidth(4), metrics.horizontalAdvance("220,0")) << "values fit";
    EXPECT_GT(ui.DataTable->columnWidth(1), metrics.horizontalAdvance("Dсред, мкм"));
    QAbstractItemModel* stats = ui.StatModel;
    EXPECT_EQ(Headers(stats), (QStringList{"Параметр", "Среднее", "Откл", "Мин", "Макс"}));
    // Stops here when rows are missing, because the cells below would then read as empty strings
    // and hide the cause.
    ASSERT_EQ(stats->rowCount(), 4);
    EXPECT_EQ(Cell(stats, 3, 0), "HV");
    EXPECT_EQ(Cell(stats, 3, 1), "210,0");
    // This is the deviation of the mean. The values 200, 210 and 220 lie 10, 0 and 10 from their
    // mean, so the sample deviation is sqrt(200 / 2) = 10, and 10 / sqrt(3) = 5.77 is shown as
    // 5,8.
    EXPECT_EQ(Cell(stats, 3, 2), "5,8");
    EXPECT_EQ(Cell(stats, 3, 3), "200,0");
    EXPECT_EQ(Cell(stats, 3, 4), "220,0");
    // Exact comparison works because whole numbers of this size have no rounding in a float.
    EXPECT_EQ(page.MeanHardness, 210.0f);
    EXPECT_FALSE(ui.PanelConvert->isHidden());
    EXPECT_EQ(page.GraphValues, (std::vector<float>{200.0f, 210.0f, 220.0f}));
}

// A file of zero bytes counts as a database without records, not as a missing one: the panel stays
// visible with a count of 0, while a method that has no file hides it.
TEST(DataPageOfTheMainWindow, AnEmptyDatabaseShowsACountOfZeroAndEmptyStatistics) {
    MainFormFixture f;
    f.folder.Write("Data/Brinell.dat", QByteArray());
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HBButton, Qt::LeftButton);
    DataPage& page = form.Data();
    const DataPageControls ui(page);
    EXPECT_FALSE(ui.DataMode->isHidden());
    EXPECT_EQ(ui.DCount->text(), "0");
    EXPECT_EQ(ui.DataTable->model()->rowCount(), 0);
    // The rows for the quantities stay even without records, and their values are blank rather
    // than zero.
    ASSERT_EQ(ui.StatModel->rowCount(), 2);
    EXPECT_EQ(Cell(ui.StatModel, 0, 0), "d сред, мм");
    EXPECT_EQ(Cell(ui.StatModel, 0, 1), "");
    EXPECT_TRUE(ui.PanelConvert->isHidden());
}

// Runs three kinds of deletion in turn on one database: the selected rows, the current row when
// nothing is selected, and all rows. The count goes from five to three, then to two, and the last
// step removes the file itself.
TEST(DataPageOfTheMainWindow, DeleteRemovesTheSelectedRowsOrTheCurrentOne) {
    MainFormFixture f;
    const QByteArray five = Fixture("rhombic5.dat");
    f.folder.Write("Data/Rhombic.dat", five);
    TMainForm& form = f.Start();
    form.show();
    form.PageControl->setCurrentIndex(1);
    QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
    DataPage& page = form.Data();
    const DataPageControls ui(page);
    QTableView* grid = ui.DataTable;
    // The corners cover columns 0 to 2 only; the Rows flag widens the selection to whole rows 1
    // and 2.
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(1, 0), grid->model()->index(2, 2)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::mouseClick(ui.DelData, Qt::LeftButton);
    EXPECT_EQ(ui.DCount->text(), "3");
    EXPECT_EQ(Cell(grid->model(), 1, 0), "2") << "numbers count from 1 again";
    // This record was in row 3 before the two rows above it went, so its own diameter must have
    // moved up with it.
    EXPECT_EQ(Cell(grid->model(), 1, 2), "40,0");
    // A record takes 28 bytes here. Without rows 1 and 2 the file must be bytes 0 to 27 followed
    // by everything from byte 84 on, so the surviving records are neither reordered nor encoded
    // anew with other bytes.
    EXPECT_EQ(*ReadDatabase(f.folder.File("Data/Rhombic.dat")), five.left(28) + five.mid(28 * 3));
    EXPECT_FALSE(QFile::exists(f.folder.File("Temp/Rhombic.tmp")));

    grid->clearSelection();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    // Setting the current index through the view also selects, so the selection is cleared once
    // more. Clearing it on the selection model keeps the current index, which leaves exactly the
    // state to test: a current row and no selection.
    grid->selectionModel()->clearSelection();
    QTest::mouseClick(ui.DelData, Qt::LeftButton);
    EXPECT_EQ(ui.DCount->text(), "2");

    grid->selectAll();
    QTest::mouseClick(ui.DelData, Qt::LeftButton);
    // Deleting the last records removes the file instead of leaving it at zero bytes, which would
    // still show the panel with a count of 0.
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Rhombic.dat")));
    EXPECT_TRUE(ui.DataMode->isHidden());
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

TEST(DataPageOfTheMainWindow, ClearingDeletesTheDiamondDatabaseAndHidesThePanel) {
    MainFormFixture f;
    f.folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
    f.folder.Write("Data/Brinell.dat", Fixture("brinell2.dat"));
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    QTest::mouseClick(Named<QToolButton>(&form.Data(), "ClearButton"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Quadratic.dat")));
    EXPECT_TRUE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
    QTest::mouseClick(form.MainToolBar->HBButton, Qt::LeftButton);
    QTest::mouseClick(Named<QToolButton>(&form.Data(), "ClearButton"), Qt::LeftButton);
    // For this method the clearing hides the panel but leaves the file on disk, unlike the HV
    // database above.
    EXPECT_TRUE(QFile::exists(f.folder.File("Data/Brinell.dat")));
    EXPECT_TRUE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
}

TEST(SettingsFromTheMainWindow, ConfirmedTablesAreSortedShownAndWritten) {
    MainFormFixture f;
    LoadTable loads;
    loads.loads[loads.count++] = 1.0f;
    loads.loads[loads.count++] = 2.0f;
    loads.selectedIndex = 1;
    f.folder.Write("Config/Strength.cfg", EncodeLoadTable(loads));
    TMainForm& form = f.Start();
    // Each handler is set up before the click that opens its window, because that click does not
    // return until the modal window closes. The outer handler works in the settings window and
    // sets up the inner one just before it opens the window for a new load.
    WhenModal([&](QWidget*) {
        WhenModal([&](QWidget*) {
            form.AddLoadWindow().EditStr->setText("0,5");
            QTest::mouseClick(form.AddLoadWindow().ApplyButton, Qt::LeftButton);
        });
        QTest::mouseClick(form.SettingsWindow().AddStrengh, Qt::LeftButton);
        QTest::mouseClick(form.SettingsWindow().ApplyButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.MainToolBar->SetLoading, Qt::LeftButton);
    EXPECT_EQ(form.MainToolBar->PList->count(), 3);
    EXPECT_EQ(form.MainToolBar->PList->itemText(0), "0,500 кгс");
    // The new load goes to the end, after 1 and 2, so its index is 2. Sorting gives 0,5, 1 and 2
    // while the index stays 2, and the list therefore shows 2,000 as the current load.
    EXPECT_EQ(form.LoadTable.selectedIndex, 2) << "the index of the added load before sorting";
    EXPECT_EQ(form.MainToolBar->PList->currentText(), "2,000 кгс");
    // Decoding the file rather than reading the form proves that the sorted table and the index
    // also reached the disk.
    const LoadTable written = DecodeLoadTable(f.folder.Read("Config/Strength.cfg"));
    EXPECT_EQ(written.count, 3);
    EXPECT_EQ(written.loads[0], 0.5f);
    EXPECT_EQ(written.selectedIndex, 2);
}

TEST(DataPageOfTheMainWindow, ADeletionThatCannotBeMadeSaysWhyAndKeepsTheRecords) {
    const struct {
        const char* what;
        // Puts the obstacle in the folder; it runs once the page already shows the records.
        std::function<void(TempAppFolder&)> spoil;
        const char* reason;
    } cases[] = {
        {"a file where Temp should be",
         [](TempAppFolder& folder) {
             // The folder has to go first, since a file cannot take its name while it exists.
             QDir(folder.File("Temp")).removeRecursively();
             folder.Write("Temp", "x");
         },
         "Вместо папки находится файл"},
        {"a folder where the temporary file should be",
         [](TempAppFolder& folder) { QDir().mkpath(folder.File("Temp/Rhombic.tmp/x")); },
         "Нет доступа"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for every case keeps the damaged folder and the recorded boxes of one case
        // out of the next.
        MainFormFixture f;
        const QByteArray five = Fixture("rhombic5.dat");
        f.folder.Write("Data/Rhombic.dat", five);
        TMainForm& form = f.Start();
        form.show();
        form.PageControl->setCurrentIndex(1);
        QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
        // Done only now, so that the start of the program and the loading of the database meet an
        // intact folder and the deletion is the first step to fail.
        c.spoil(f.folder);
        DataPage& page = form.Data();
        const DataPageControls ui(page);
        ui.DataTable->setCurrentIndex(ui.DataTable->model()->index(0, 1));
        QTest::mouseClick(ui.DelData, Qt::LeftButton);
        // The database is compared byte for byte: a deletion that fails while preparing its
        // temporary file must not have touched the original.
        EXPECT_EQ(f.folder.Read("Data/Rhombic.dat"), five);
        ASSERT_EQ(f.prompter.boxes.size(), 1);
        EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
        EXPECT_TRUE(f.prompter.boxes[0].text.contains("Rhombic.dat"));
        EXPECT_TRUE(f.prompter.boxes[0].text.contains(QString::fromUtf8(c.reason)))
            << f.prompter.boxes[0].text.toStdString();
    }
}

// Separates two cases that both leave the panel hidden: a database path that exists but cannot be
// read is reported, while a missing file is the normal state of an unused method and stays silent.
TEST(DataPageOfTheMainWindow, ADatabaseThatCannotBeReadIsToldNotHidden) {
    MainFormFixture f;
    QDir().mkpath(f.folder.File("Data/Rhombic.dat"));  // a folder where the database should be
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
    EXPECT_TRUE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].text,
              "Не удалось прочитать базу измерений " +
                  QDir::toNativeSeparators(f.folder.File("Data/Rhombic.dat")) +
                  "\nВместо файла находится папка");
    QTest::mouseClick(form.MainToolBar->HVButton,
                      Qt::LeftButton);  // no database yet: nothing to tell
    // Still the one box from the first click, so the second click added none.
    EXPECT_EQ(f.prompter.boxes.size(), 1);
}

TEST(DataPageOfTheMainWindow, DeleteWithoutASelectionDeletesTheFirstRowAfterARefresh) {
    MainFormFixture f;
    const QByteArray five = Fixture("rhombic5.dat");
    f.folder.Write("Data/Rhombic.dat", five);
    TMainForm& form = f.Start();
    form.show();
    form.PageControl->setCurrentIndex(1);
    QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
    DataPage& page = form.Data();
    const DataPageControls ui(page);
    // After loading, the first row is current although nothing is selected. That is why a click on
    // the delete button straight away removes record 0.
    EXPECT_EQ(ui.DataTable->currentIndex().row(), 0);
    EXPECT_TRUE(ui.DataTable->selectionModel()->selectedRows().isEmpty());
    QTest::mouseClick(ui.DelData, Qt::LeftButton);
    EXPECT_EQ(ui.DCount->text(), "4");
    // Only the first 28 bytes, one record, are gone.
    EXPECT_EQ(*ReadDatabase(f.folder.File("Data/Rhombic.dat")), five.mid(28));
    EXPECT_EQ(ui.DataTable->currentIndex().row(), 0) << "again after the refresh";
}

// Deletions and clearings ask nothing, but each can be undone by opening the automatic archive
// kept just before it.
TEST(DataPageOfTheMainWindow, DeletingOrClearingKeepsTheDatabaseAsAnAutomaticArchive) {
    MainFormFixture f;
    const QByteArray three = Fixture("quadratic3.dat");
    f.folder.Write("Data/Quadratic.dat", three);
    TMainForm& form = f.Start();
    form.show();
    form.PageControl->setCurrentIndex(1);
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    DataPage& page = form.Data();
    const DataPageControls ui(page);
    // Nothing is selected, so this removes the first of the three records. The archive kept before
    // it holds all three, and the one kept before the clearing holds the remaining two.
    QTest::mouseClick(ui.DelData, Qt::LeftButton);
    QTest::mouseClick(ui.ClearButton, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Quadratic.dat")));
    const QDir archives(f.folder.File("Archives"));
    const QStringList kept =
        archives.entryList({"Автосохранение Hq *.pvq"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
    QStringList contents;
    for (const QString& name : kept)
        contents << QString::fromLatin1(f.folder.Read("Archives/" + name).toHex());
    // The length is passed because the literal contains zero bytes, and a plain C string would end
    // at the first of them.
    const QByteArray header("HRD\0\1\0\0\0", 8);
    // Looks for the contents anywhere in the list instead of at a fixed place: both archives can
    // carry the same second in their names, and then the order by name need not be the order in
    // which they were made.
    EXPECT_TRUE(contents.contains(QString::fromLatin1((header + three).toHex())));
    // A record takes 60 bytes here, so this is the database after the first deletion.
    EXPECT_TRUE(contents.contains(QString::fromLatin1((header + three.mid(60)).toHex())));

    // "Открыть архив" brings the database back.
    f.chooser.answers.push_back(Chosen({archives.filePath(kept.first())}));
    // Both answers are queued before the clicks, one for each opening of the file chooser.
    f.chooser.answers.push_back(Chosen({archives.filePath(kept.last())}));
    QTest::mouseClick(ui.LoadButton, Qt::LeftButton);
    QTest::mouseClick(ui.LoadButton, Qt::LeftButton);
    const QByteArray restored = f.folder.Read("Data/Quadratic.dat");
    // The archive opened last decides what is on disk. Which of the two that is depends on their
    // names, so either content is accepted.
    EXPECT_TRUE(restored == three || restored == three.mid(60));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

// Calls AutoArchive without a window and passes the time in, so the file names are known in
// advance and no test run depends on the clock.
TEST(AutomaticArchives, KeepTheTwentyNewestOfEachMethod) {
    TempAppFolder folder;
    folder.Write("Data/Rhombic.dat", QByteArray(28, 'r'));
    folder.Write("Data/Triangular.dat", QByteArray(48, 't'));
    const QDateTime start(QDate(2026, 12, 16), QTime(9, 0, 0));
    ASSERT_TRUE(AutoArchive(folder.Path(), IndenterKind::Triangular, start).status);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(AutoArchive(folder.Path(), IndenterKind::Rhombic, start.addSecs(i)).status);
    // The 26th rhombic archive falls in the same second as the 25th. It gets a numbered name
    // instead of overwriting the earlier one.
    const AutoArchiveResult same =
        AutoArchive(folder.Path(), IndenterKind::Rhombic, start.addSecs(24));
    EXPECT_TRUE(same.path.endsWith("Автосохранение Hr 2026-12-16 09-00-24 (2).pvq"));
    const QDir archives(folder.File("Archives"));
    const QStringList rhombic =
        archives.entryList({"Автосохранение Hr *"}, QDir::Files, QDir::Name);
    EXPECT_EQ(rhombic.size(), kAutoArchivesKept);
    // Archives were made for seconds 0 to 24, plus the second one for 24, which makes 26. Keeping
    // twenty drops six, seconds 0 to 5. If the numbered archive were not counted, second 5 would
    // still be here.
    EXPECT_FALSE(rhombic.contains("Автосохранение Hr 2026-12-16 09-00-05.pvq"))
        << "the oldest went";
    EXPECT_TRUE(rhombic.contains("Автосохранение Hr 2026-12-16 09-00-24.pvq"));
    // The triangular archive is older than nearly all the rhombic ones and still stays, because
    // the limit applies to each method separately.
    EXPECT_EQ(archives.entryList({"Автосохранение Ht *"}, QDir::Files).size(), 1);
    // Neither method has a database in this folder, so there is nothing to archive and the
    // returned path is empty.
    EXPECT_TRUE(AutoArchive(folder.Path(), IndenterKind::Brinell, start).path.isEmpty());
    EXPECT_TRUE(AutoArchive(folder.Path(), IndenterKind::BiCylindric, start).path.isEmpty());
}

// Three square-pyramid records on the data page, then the clearing pressed while writes to paths
// containing `pathPart` fail at `step`; the records there were.
QByteArray ClearThreeRecordsWhileFailing(MainFormFixture& f, const QString& pathPart,
                                         FileStep step = FileStep::Write, int code = ENOSPC) {
    const QByteArray three = Fixture("quadratic3.dat");
    f.folder.Write("Data/Quadratic.dat", three);
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    // Created only after the records are loaded and gone when the function returns, so the failure
    // covers the clearing alone and the caller's checks run without it.
    FailingDisk disk(pathPart, step, code);
    QTest::mouseClick(Named<QToolButton>(&form.Data(), "ClearButton"), Qt::LeftButton);
    return three;
}

// The archive comes before the removal, so when it cannot be written the clearing has to stop with
// the database unchanged.
TEST(DataPageOfTheMainWindow, WhenNoAutomaticArchiveCanBeKeptNothingIsDeleted) {
    MainFormFixture f;
    const QByteArray three = ClearThreeRecordsWhileFailing(f, "Archives");
    EXPECT_EQ(f.folder.Read("Data/Quadratic.dat"), three);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("Недостаточно места на диске"));
}

TEST(DataPageOfTheMainWindow, AClearingThatCannotRemoveTheDatabaseSaysSoAndKeepsIt) {
    MainFormFixture f;
    // The failing step here is the removal of the database itself, with a refusal of access
    // instead of the default full disk.
    const QByteArray three =
        ClearThreeRecordsWhileFailing(f, "Quadratic.dat", FileStep::Remove, EACCES);
    EXPECT_EQ(f.folder.Read("Data/Quadratic.dat"), three);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_TRUE(f.prompter.boxes[0].text.startsWith("Не удалось удалить файл:"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("Quadratic.dat"));
}

// Once the file of the shown results is gone, or for a method that has none, nothing of the
// earlier results stays behind the hidden panel: not in the grids (nor what Ctrl+C copies of
// them), the mean, the graph values or the charts.
TEST(DataPageOfTheMainWindow, HoldsNothingOfResultsWhoseFileIsGone) {
    const struct {
        const char* what;
        std::function<void(TMainForm&)> act;
    } cases[] = {
        {"the database cleared",
         [](TMainForm& form) {
             QTest::mouseClick(Named<QToolButton>(&form.Data(), "ClearButton"), Qt::LeftButton);
         }},
        {"the last records deleted",
         [](TMainForm& form) {
             Named<QTableView>(&form.Data(), "DataTable")->selectAll();
             QTest::mouseClick(Named<QPushButton>(&form.Data(), "DelData"), Qt::LeftButton);
         }},
        {"a method without a database",
         [](TMainForm& form) { QTest::mouseClick(form.MainToolBar->HtrButton, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainFormFixture f;
        f.folder.Write("Data/Quadratic.dat", Fixture("quadratic3.dat"));
        TMainForm& form = f.Start();
        form.show();
        form.PageControl->setCurrentIndex(1);
        QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
        DataPage& page = form.Data();
        auto* grid = Named<QTableView>(&page, "DataTable");
        auto* stats = Named<QTableView>(&page, "StatTable");
        auto* histogram = Named<SeriesChart>(&page, "Gistogram");
        ASSERT_EQ(grid->model()->rowCount(), 3);
        // Without points beforehand, the check that the chart is empty afterwards would pass for
        // nothing.
        ASSERT_FALSE(histogram->Points(0).isEmpty());
        c.act(form);
        EXPECT_TRUE(Named<QWidget>(&page, "DataMode")->isHidden());
        EXPECT_EQ(grid->model()->rowCount(), 0);
        EXPECT_EQ(stats->model()->rowCount(), 0);
        EXPECT_EQ(page.MeanHardness, 0.0f);
        EXPECT_TRUE(page.GraphValues.empty());
        EXPECT_TRUE(histogram->Points(0).isEmpty());
        EXPECT_TRUE(Named<SeriesChart>(&page, "Hist")->Points(1).isEmpty());
        // A marker on the clipboard: copying from the emptied tables must leave it there, neither
        // replacing it with old cells nor with an empty text.
        QApplication::clipboard()->setText("earlier");
        for (QTableView* table : {grid, stats}) {
            table->selectAll();
            page.CopyCells(table);
        }
        EXPECT_EQ(QApplication::clipboard()->text(), "earlier");
        EXPECT_TRUE(f.prompter.boxes.isEmpty());
    }
}

// No method has been chosen yet, so the headers and their tooltips must be there before any data
// is loaded.
TEST(DataPageOfTheMainWindow, TheDeviationHeaderSaysWhatItIs) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    const QAbstractItemModel* stats = Named<QTableView>(&form.Data(), "StatTable")->model();
    EXPECT_EQ(stats->headerData(2, Qt::Horizontal).toString(), "Откл");
    EXPECT_EQ(stats->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "стандартное отклонение среднего: СКО / √n");
}

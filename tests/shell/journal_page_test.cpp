/*
 * Drives a real main window with simulated mouse and keyboard input and checks what ends up in the
 * record file, the journal beside it, the result grid, the export and the clipboard. Each test
 * starts from a temporary folder holding five rhombic records without a journal, so journal
 * columns are blank for the old rows and filled for a sixth one measured here. Message boxes and
 * file dialogs are scripted: answers are queued before the click that needs them, and the boxes
 * shown are counted afterwards. Records are 28 bytes long, and a record and its journal line share
 * a position, which the deletion test relies on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <optional>

#include "database.h"
#include "datapage.h"
#include "datapagecontrols.h"
#include "diskfull.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "journal.h"
#include "mainformfixture.h"
#include "records.h"
#include "resultsmodel.h"

namespace {

// The open is checked with EXPECT because ASSERT can only be used in functions returning void.
// After a failed open the test is marked as failed, goes on, and gets an empty array.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Reads the display text as the grid would show it, with rows and columns counted from 0. A cell
// without data gives an empty string.
QString Cell(QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column)).toString();
}

// A main window with a load of 0.1 kgf and a scale of 0.25 µm per pixel, on the data page of the
// rhombic pyramid with five records.
class JournalPage : public ::testing::Test {
  protected:
    // The load, scale and record files are written before Start(), so the window finds them in
    // place when it is built. The click on the rhombic tool then brings up the records of that
    // method, and only after that are the page's controls looked up.
    void SetUp() override {
        f.WriteOneLoadAndScale();
        f.folder.Write("Data/Rhombic.dat", five);
        form = &f.Start();
        form->resize(1400, 900);
        form->show();
        QApplication::setActiveWindow(form);
        form->PageControl->setCurrentIndex(1);
        QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
        page = &form->Data();
        ui.emplace(*page);
        grid = ui->DataTable;
    }
    // Both ends are included and count from 0, so SelectRows(1, 2) takes the second and third
    // records. The selection names only column 0; the Rows flag widens it to whole rows, and
    // ClearAndSelect drops what was selected before.
    void SelectRows(int top, int bottom) {
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(top, 0), grid->model()->index(bottom, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Kept unchanged as the reference for what the database held before a test, while the copy in
    // the folder is the one the window works on.
    const QByteArray five = Fixture("rhombic5.dat");
    MainFormFixture f;
    TMainForm* form = nullptr;
    DataPage* page = nullptr;
    // Optional because the controls belong to a page that exists only once SetUp has started the
    // window.
    std::optional<DataPageControls> ui;
    QTableView* grid = nullptr;
};

}  // namespace

// One measurement is added to the five old records, so row 5 has journal values and row 0 has
// none. Both are read through the same columns to show that missing journal data gives blank cells
// and does not shift the others.
TEST_F(JournalPage, AMeasurementIsJournaledAndShownInDetailWhileTheReportKeepsItsColumns) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(150, 150, 155));
    const QString image = f.folder.File("Снимок.bmp");
    SaveImageFile(picture, image);
    form->AddImageFile(image);
    form->Particulars = {"Вал 3", "Сталь 45", "", "petrov"};
    // The drag runs 80 pixels along a horizontal line, which at 0.25 µm per pixel is a length of
    // 20 µm. The move between press and release imitates a real drag.
    QTest::mousePress(form->Image, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(form->Image, QPoint(140, 100));
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, QPoint(180, 100));
    // Fatal on failure, since the checks below read row 5, which exists only if the sixth record
    // was stored.
    ASSERT_EQ(ui->DCount->text(), "6");

    ui->DetailsCheck->click();
    // The model is asked for after the click, and again after the details are turned off, so the
    // test does not depend on the grid keeping one model object.
    QAbstractItemModel* model = grid->model();
    // The journal's six fields, then the particulars the line carries.
    ASSERT_EQ(model->columnCount(), 3 + 6 + 4);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Дата и время");
    EXPECT_EQ(model->headerData(8, Qt::Horizontal).toString(), "Инструмент");
    EXPECT_EQ(Cell(model, 0, 3), "") << "records stored before the journal was kept";
    const QDateTime made = QDateTime::fromString(Cell(model, 5, 3), "dd.MM.yyyy HH:mm:ss");
    EXPECT_LT(std::abs(made.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(Cell(model, 5, 4), "0,100");
    EXPECT_EQ(Cell(model, 5, 5), "Объектив 40x");
    EXPECT_EQ(Cell(model, 5, 6), "0,25");
    EXPECT_EQ(Cell(model, 5, 7), QDir::toNativeSeparators(image));
    EXPECT_EQ(Cell(model, 5, 8), "отрезок");
    // The third particular was left blank, yet its column is still present with an empty cell, so
    // the operator stays in column 12.
    const struct {
        int column;
        const char* header;
        const char* value;
    } particulars[] = {
        {9, "Образец", "Вал 3"},
        {10, "Материал", "Сталь 45"},
        {11, "Заказчик", ""},
        {12, "Оператор", "petrov"},
    };
    for (const auto& c : particulars) {
        EXPECT_EQ(model->headerData(c.column, Qt::Horizontal).toString(), c.header);
        EXPECT_EQ(Cell(model, 5, c.column), c.value);
        EXPECT_EQ(Cell(model, 0, c.column), "");
    }
    // The grid shows 13 columns at this point, but the report still takes the first three: number,
    // length and hardness.
    EXPECT_EQ(page->ReportPart().resultColumns, 3) << "what the report takes";
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Результат");

    ui->DetailsCheck->click();
    EXPECT_EQ(grid->model()->columnCount(), 3);
}

// The journal records the load the hardness was computed with: Brinell uses the selected load
// without making it CurrentLoad (its line said 0,000 right after the start).
TEST_F(JournalPage, ABrinellLineRecordsTheLoadItsHardnessWasComputedWith) {
    // The three clicks lie on a circle with its centre at (150, 150) and a radius of 50 pixels, so
    // the imprint is 100 pixels across, or 25 µm.
    form->AddImageFile(f.WriteGreyPicture());
    QTest::mouseClick(form->MainToolBar->HBButton, Qt::LeftButton);
    for (const QPoint at : {QPoint(100, 150), QPoint(200, 150), QPoint(150, 100)})
        QTest::mouseClick(form->Image, Qt::LeftButton, {}, at);
    const QByteArray journal = f.folder.Read("Data/Brinell.journal.csv");
    ASSERT_FALSE(journal.isEmpty()) << "the imprint was stored";
    // The load is the field at index 2 of the first line. value() returns an empty array when
    // there are fewer fields, so a short line fails the comparison instead of stopping the
    // program.
    EXPECT_EQ(journal.split(';').value(2), QByteArray("0,100")) << journal.toStdString();
    EXPECT_EQ(form->CurrentLoad, 0.0) << "CurrentLoad is left as it was";
}

// The database is the truth: a journal that cannot be written costs its line, not the measurement.
TEST_F(JournalPage, AMeasurementWhoseJournalLineCannotBeWrittenIsKeptAndTold) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(150, 150, 155));
    // The picture is saved and opened before the failing disk is set up, so the failure can only
    // concern the measurement itself.
    form->AddImageFile([&] {
        const QString image = f.folder.File("Снимок.bmp");
        SaveImageFile(picture, image);
        return image;
    }());
    {
        // The failure lasts for the drag alone; the object is gone at the closing brace, before
        // the files are read back.
        FailingDisk disk("journal");
        QTest::mousePress(form->Image, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(form->Image, QPoint(140, 100));
        QTest::mouseRelease(form->Image, Qt::LeftButton, {}, QPoint(180, 100));
    }
    EXPECT_EQ(ui->DCount->text(), "6");
    // Six records of 28 bytes make 168: the new record was stored whole although its journal line
    // failed.
    EXPECT_EQ(f.folder.Read("Data/Rhombic.dat").size(), 6 * 28);
    ASSERT_EQ(f.prompter.boxes.size(), 2);
    EXPECT_EQ(f.prompter.boxes[1].caption, "Ошибка");
    EXPECT_TRUE(
        f.prompter.boxes[1].text.startsWith("Измерение сохранено, но не записано в журнал"));
    EXPECT_TRUE(f.prompter.boxes[1].text.endsWith("Недостаточно места на диске"));
    // The failed write must not leave an empty or partial journal behind.
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Rhombic.journal.csv")));
}

// Delete with the focus on the page deletes as "Удалить" does, and the journal follows the records.
TEST_F(JournalPage, DeleteKeyDeletesTheSelectedRowsAndTheJournalStaysInStep) {
    // Builds a journal that matches the records: line r + 1 carries the fingerprint of the 28
    // bytes starting at r * 28, so the third line belongs to bytes 56 to 83. The image names are
    // numbered too, which lets the checks below tell which lines survived.
    QByteArray journal;
    for (int r = 0; r < 5; ++r) {
        JournalEntry entry;
        entry.imageFile = QStringLiteral("снимок %1.bmp").arg(r + 1);
        journal += JournalLine(r + 1, entry, RecordFingerprint(five.constData() + r * 28, 28));
    }
    f.folder.Write("Data/Rhombic.journal.csv", journal);
    ui->DetailsCheck->click();

    ui->EditMastSt->setFocus();
    // With the cursor at the end, Delete has no character to remove, and even then the key must
    // not reach the records.
    QTest::keyClick(ui->EditMastSt, Qt::Key_End);
    QTest::keyClick(ui->EditMastSt, Qt::Key_Delete);
    EXPECT_EQ(ui->DCount->text(), "5") << "Delete while typing edits the text";

    grid->setFocus();
    SelectRows(1, 2);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(ui->DCount->text(), "3");
    // Rows 1 and 2 are bytes 28 to 83. What remains is the first record followed by everything
    // from byte 84 on, in the old order.
    EXPECT_EQ(*ReadDatabase(f.folder.File("Data/Rhombic.dat")), five.left(28) + five.mid(28 * 3));
    const QStringList lines =
        QString::fromUtf8(f.folder.Read("Data/Rhombic.journal.csv")).split('\n');
    // Three lines, each ended by a newline, split into four parts, the last of them empty.
    ASSERT_EQ(lines.size(), 4);
    // The numbers are given anew from 1 while the rest of a line moves with its record: the images
    // of records 4 and 5 now stand under numbers 2 and 3.
    EXPECT_TRUE(lines[0].startsWith("1;") && lines[0].contains("снимок 1.bmp"));
    EXPECT_TRUE(lines[1].startsWith("2;") && lines[1].contains("снимок 4.bmp"));
    EXPECT_TRUE(lines[2].startsWith("3;") && lines[2].contains("снимок 5.bmp"));
    EXPECT_EQ(Cell(grid->model(), 1, 7), "снимок 4.bmp");
    // Two rows deleted in one go make one automatic archive, not one for each row.
    EXPECT_EQ(
        QDir(f.folder.File("Archives")).entryList({"Автосохранение Hr *"}, QDir::Files).size(), 1)
        << "as with the button";
}

// The details are not switched on here, yet the export carries the journal columns: it does not
// depend on what the grid shows.
TEST_F(JournalPage, ExportWritesTheResultsForASpreadsheet) {
    // The name is chosen without an extension, and the file is then read back with .csv added.
    const QString target = f.folder.File("выгрузка");
    f.chooser.answers.push_back(Chosen({target}));
    QTest::mouseClick(ui->ExportButton, Qt::LeftButton);
    ASSERT_EQ(f.chooser.requests.size(), 1);
    EXPECT_EQ(f.chooser.requests[0].title, "Экспорт в CSV");
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    const QByteArray bytes = f.folder.Read("выгрузка.csv");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a spreadsheet takes it for UTF-8";
    // The byte order mark takes three bytes and is cut off so that the comparison starts at the
    // title.
    const QString csv = QString::fromUtf8(bytes.mid(3));
    // Fields are parted by semicolons because the numbers use a decimal comma.
    EXPECT_TRUE(
        csv.startsWith(QString("Четырёхгранная пирамида с ромбическим основанием\r\n"
                               "Нагрузка, кгс;0,100\r\n"
                               "Шкала;Объектив 40x;0,25;мкм/пиксель\r\n"
                               "Конвертация;нет\r\n")))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n№№;L, мкм;H;Дата и время;"));
    // The six semicolons after the hardness stand for six empty journal fields. No particulars
    // columns follow, as no record here has any.
    EXPECT_TRUE(csv.contains("\r\n5;105,0;50,0;;;;;;\r\n"));
    EXPECT_TRUE(csv.contains("\r\nВсего измерений;5\r\n"));
}

// Ctrl+C of three rows, pasted into a spreadsheet: LibreOffice Calc reads the copied text as a
// headless import would, into three rows under their headers.
TEST_F(JournalPage, ThreeCopiedRowsPasteIntoASpreadsheetUnderTheirHeaders) {
    grid->setFocus();
    SelectRows(1, 3);
    // Emptied first, so the text read below can only come from this key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, "№№\tL, мкм\tH\n2\t102,0\t20,0\n3\t103,0\t30,0\n4\t104,0\t40,0\n");

    ui->StatTable->setFocus();
    ui->StatTable->selectionModel()->select(
        QItemSelection(ui->StatModel->index(1, 0), ui->StatModel->index(1, 1)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(ui->StatTable, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Параметр\tСреднее\nТвёрдость\t30,0\n");

    // The clipboard checks above need no spreadsheet and have already run when the test is skipped
    // from here on.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // soffice can be installed without Calc. The link is resolved to the real program first,
    // because the Calc library is looked for in that program's own directory.
    if (soffice.isEmpty() ||
        !QFileInfo::exists(
            QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir().filePath("libsclo.so")))
        GTEST_SKIP() << "LibreOffice Calc is not installed (scripts/setup installs it)";
    f.folder.Write("pasted.tsv", copied.toUtf8());
    QProcess calc;
    // Tab-separated UTF-8 in, read with Russian number rules; semicolon-separated UTF-8 out.
    calc.start(soffice, {"-env:UserInstallation=" +
                             QUrl::fromLocalFile(f.folder.File("lo-profile")).toString(),
                         "--headless", "--norestore", "--infilter=CSV:9,34,76,1,,1049",
                         "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1", "--outdir",
                         f.folder.File("out"), f.folder.File("pasted.tsv")});
    // Up to four minutes are allowed, as a first start has to create the profile.
    ASSERT_TRUE(calc.waitForFinished(240000));
    // Calc quotes the texts; the values came in as numbers, so they are written without decimals.
    const QString pasted = QString::fromUtf8(f.folder.Read("out/pasted.csv")).remove('"');
    // A decimal comma read by the wrong rules would leave 102,0 as text; 102 shows that the cell
    // became a number. Line ends are normalised first, so either kind passes.
    EXPECT_EQ(
        pasted.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts).join(" | ").toStdString(),
        "№№;L, мкм;H | 2;102;20 | 3;103;30 | 4;104;40")
        << calc.readAllStandardError().toStdString();
}

/*
 * Composes reports from sources held in memory and compares the document, flattened to lines by
 * Outline, with the sections that the options and sources call for. The composition tests start
 * from SquarePyramid and then switch options or empty sources to isolate one rule. ComposeReport
 * returns nothing on success and a message when it stops, so success is checked with a false
 * expectation. The conclusion line is also tested on its own, and the saving tests write real
 * files into temporary folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "docxdocument.h"
#include "filestore.h"
#include "reportcomposer.h"

namespace {

// A square-pyramid measurement with an image, both tables and a histogram.
ReportSources SquarePyramid() {
    // The group grid and group chart are filled, but their visibility flags keep their defaults,
    // so both stay out of a report until a test sets groupTableVisible and groupChartVisible.
    ReportSources s;
    s.toolMode = 1;
    s.micrometresPerPixel = 0.5;
    s.loadKgf = 0.2;
    s.meanHardness = 640.5f;
    // 640.5 is exact in a float, so the expected text 640,5 does not depend on rounding.
    s.imageEntries = 1;
    s.selectedImage = QStringLiteral("шлиф.bmp");
    s.shownImage = QImage(320, 240, QImage::Format_RGB32);
    s.shownImage.fill(Qt::darkGray);
    // The first row of a grid is its heading row; data starts at the second.
    s.resultsGrid = {{"№№", "HV"}, {"1", "640,5"}};
    s.statisticsGrid = {{"Параметр", "Среднее"}, {"HV", "640,5"}};
    s.groupGrid = {{"Расстояние", "Группа 1"}, {"0,1", "500,0"}};
    // Charts are passed as callables that return an image, so a test can swap one for a function
    // that returns a null image. All three may share this one because Outline tells pictures apart
    // by number, not by content.
    auto picture = [] {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    };
    s.histogram = picture;
    s.graph = picture;
    s.groupChart = picture;
    return s;
}

// The document as lines: paragraphs by their text ("" for an empty one, "[picture N]" for a
// picture), tables as "[table a|b/c|d]".
QStringList Outline(const DocxDocument& doc) {
    // One line is written per block, empty paragraphs included, so an index into the outline is
    // also an index into doc.Blocks(). HeadingsKeepWithWhatTheyHead relies on this.
    QStringList lines;
    for (const DocxDocument::Block& block : doc.Blocks()) {
        if (const auto* table = std::get_if<DocxDocument::Table>(&block)) {
            QStringList rows;
            // Cells are joined by a bar and rows by a slash, so a missing row or cell changes the
            // line.
            for (const QStringList& row : table->rows) rows << row.join('|');
            lines << "[table " + rows.join('/') + "]";
            continue;
        }
        QString text;
        for (const DocxDocument::Run& run : std::get<DocxDocument::Paragraph>(block).runs) {
            // run.picture counts from 0 and the outline from 1, so the first picture reads
            // [picture 1].
            if (run.kind == DocxDocument::Run::Kind::Picture)
                text += QStringLiteral("[picture %1]").arg(run.picture + 1);
            else
                text += run.text;
        }
        lines << text;
    }
    return lines;
}

}  // namespace

TEST(ConclusionLine, NotationOfEveryMethodAndOfConversion) {
    // In the pyramid rows a hold of 15 is left out and another one follows the load: 15 gives
    // 0,200 while 16 gives 0,200/16. Brinell puts the ball diameter first, as in 2,5/187,500/30.
    // The mean is rounded to one decimal, so 99.96 becomes 100,0 and 100.04 does too.
    struct Case {
        const char* name;
        int toolMode;
        double load;
        float mean;
        QString duration;
        // Conversion drops load and duration and leaves two spaces before the value. It has no
        // effect in the trihedral row, which keeps its own notation although the flag is set.
        bool convert;
        // Index 0 gives HV even though convertScaleName holds HRC; index 3 takes the name from
        // convertScaleName.
        int convertIndex;
        QString expected;
    } cases[] = {
        {"square pyramid", 1, 0.2, 640.5f, "15", false, 0, "Результат: HV 0,200 640,5"},
        {"longer hold", 1, 0.2, 640.5f, "20", false, 0, "Результат: HV 0,200/20 640,5"},
        {"16 s", 1, 0.2, 640.5f, "16", false, 0, "Результат: HV 0,200/16 640,5"},
        {"trihedral", 2, 0.1, 512.3f, "15", false, 0, "Результат: Hтр 0,100 512,3"},
        {"rhombic", 3, 1.0, 100.04f, "15", false, 0, "Результат: Hромб 1,000 100,0"},
        {"bicylindrical", 4, 0.05, 99.96f, "15", false, 0, "Результат: Hбц 0,050 100,0"},
        {"Brinell", 5, 187.5, 201.0f, "30", false, 0, "Результат: HB 2,5/187,500/30 201,0"},
        {"converted", 1, 0.2, 58.5f, "20", true, 3, "Результат: HRC  58,5"},
        {"conversion to HV", 1, 0.2, 640.5f, "20", true, 0, "Результат: HV  640,5"},
        {"conversion bar of another method", 2, 0.1, 512.3f, "15", true, 3,
         "Результат: Hтр 0,100 512,3"},
    };
    for (const Case& c : cases) {
        ReportOptions options;
        options.durationText = c.duration;
        ReportSources s;
        s.toolMode = c.toolMode;
        s.loadKgf = c.load;
        s.meanHardness = c.mean;
        s.convert = c.convert;
        s.convertIndex = c.convertIndex;
        // The scale name and ball diameter are set for every row, so rows that do not print them
        // also show that they are ignored there.
        s.convertScaleName = "HRC";
        s.ballDiameter = "2,5";
        const ConclusionLine line = MakeConclusionLine(options, s);
        EXPECT_EQ(line.text, c.expected) << c.name;
        EXPECT_TRUE(line.error.isEmpty()) << c.name;
    }
}

TEST(ConclusionLine, ADurationThatIsNoWholeNumberStopsTheReportOnlyWhenNeeded) {
    ReportOptions options;
    // A decimal comma makes this a number but not a whole one, which the notation with a hold time
    // cannot use.
    options.durationText = "15,5";
    ReportSources s = SquarePyramid();
    EXPECT_FALSE(MakeConclusionLine(options, s).error.isEmpty());
    DocxDocument doc(kReportCaption);
    const std::optional<QString> stopped = ComposeReport(doc, options, s);
    ASSERT_TRUE(stopped);
    // The message quotes the rejected entry, so the user can see which value to correct.
    EXPECT_TRUE(stopped->contains("15,5"));
    // filter matches part of a line, so any line containing the result label would be counted.
    EXPECT_EQ(Outline(doc).filter("Результат:").size(), 0);
    // With conversion the line has no load and no duration.
    s.convert = true;
    // A nonzero index is needed here for the name HRB to be used. The duration is still 15,5,
    // which shows that it is not read for a converted value.
    s.convertIndex = 2;
    s.convertScaleName = "HRB";
    EXPECT_EQ(MakeConclusionLine(options, s).text, "Результат: HRB  640,5");
}

TEST(ReportComposition, DefaultsWriteTheSectionsInOrder) {
    DocxDocument doc(kReportCaption);
    QList<int> progress;
    EXPECT_FALSE(
        ComposeReport(doc, ReportOptions(), SquarePyramid(), [&](int p) { progress << p; }));
    // Spacer paragraphs are part of the expected order. A report without a signature ends in an
    // empty paragraph, here the one after the conclusion.
    EXPECT_EQ(Outline(doc), (QStringList{
                                "ГОСТ 9450-76",
                                "Метод восстановленного отпечатка.",
                                "",
                                "[picture 1]",
                                "шлиф.bmp Увеличение x1000",
                                "",
                                "Результаты промеров:",
                                "[table №№|HV/1|640,5]",
                                "",
                                "Cтатистика:",
                                "[table Параметр|Среднее/HV|640,5]",
                                "",
                                "Гистограмма распределения",
                                "[picture 2]",
                                "",
                                "Результат: HV 0,200 640,5",
                                "",
                            }));
    // The block numbers 0, 4 and 15 are positions in the list above, so a section added or removed
    // before them shifts them. std::get throws if the block there is a table.
    const auto& title = std::get<DocxDocument::Paragraph>(doc.Blocks()[0]);
    EXPECT_EQ(title.runs[0].font, (DocxDocument::Font{20, true, true, false}));
    const auto& caption = std::get<DocxDocument::Paragraph>(doc.Blocks()[4]);
    EXPECT_EQ(caption.runs[0].font, (DocxDocument::Font{12, false, false, true}));
    EXPECT_EQ(caption.alignment, DocxDocument::Alignment::Centre);
    const auto& conclusion = std::get<DocxDocument::Paragraph>(doc.Blocks()[15]);
    EXPECT_EQ(conclusion.runs[0].font, (DocxDocument::Font{14, true, false, false}));
    EXPECT_EQ(conclusion.alignment, DocxDocument::Alignment::Left);
    // The two pictures are the image and the histogram; the graph has a source too, but its option
    // is off by default.
    EXPECT_EQ(doc.Pictures().size(), 2u);
    // Stops here on an empty list, on which front() and back() must not be called. The values
    // between 0 and 100 are left open.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

// The particulars make a section of their own after the title, with the day, the load and the
// scale; the option leaves it out, and so do particulars none of which is filled.
TEST(ReportComposition, TheParticularsFollowTheTitle) {
    ReportOptions options;
    // With the other default sections off, any line beyond the title and the closing paragraph
    // comes from the particulars.
    options.image = options.results = options.statistics = options.histogram = false;
    options.conclusion = false;
    ReportSources s = SquarePyramid();
    // The second field is empty and gets no line of its own: the expected section goes straight
    // from the sample to the order.
    s.particulars = {"Вал 3", "", "Заказ 17", "petrov"};
    s.scaleName = "Объектив 40x";
    s.date = QDate(2026, 12, 17);
    const QStringList title{"ГОСТ 9450-76", "Метод восстановленного отпечатка.", ""};
    // In the last case the date, load and scale name are still set, yet no section appears: those
    // alone do not count as filled particulars.
    const struct {
        const char* what;
        bool option;
        TestParticulars particulars;
        QStringList section;
    } cases[] = {
        {"filled",
         true,
         s.particulars,
         {"Сведения об испытании:", "Образец: Вал 3", "Заказчик / заказ: Заказ 17",
          "Оператор: petrov", "Дата: 17.12.2026", "Нагрузка: 0,200 кгс",
          "Шкала: Объектив 40x, 0,5 мкм/пиксель", ""}},
        {"left out by the option", false, s.particulars, {}},
        {"none filled", true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.particulars = c.option;
        s.particulars = c.particulars;
        DocxDocument doc(kReportCaption);
        EXPECT_FALSE(ComposeReport(doc, options, s));
        // The last empty string is the paragraph that closes a report without a signature; it
        // comes in addition to the spacer at the end of title.
        EXPECT_EQ(Outline(doc), title + c.section + QStringList{""});
    }
}

TEST(ReportComposition, SectionsFollowTheOptionsAndTheirSources) {
    ReportOptions options;
    options.title = false;
    options.results = false;
    options.statistics = false;
    options.conclusion = false;
    options.graph = true;
    options.groupData = true;
    options.groupChart = true;
    options.signature = true;
    // The ampersand and angle brackets must reach the document's runs unchanged, so composing must
    // not escape them.
    options.signatureText = QStringLiteral("Испытатель: & <Иванов>");

    // No image entries: the histogram becomes picture 1; hidden group table and chart are left out.
    ReportSources s = SquarePyramid();
    // The count goes to 0 together with the selection, because entries without a selection stop
    // the report.
    s.imageEntries = 0;
    s.selectedImage.reset();
    DocxDocument doc(kReportCaption);
    EXPECT_FALSE(ComposeReport(doc, options, s));
    EXPECT_EQ(Outline(doc), (QStringList{"Гистограмма распределения", "[picture 1]", "",
                                         "График изменения твердости", "[picture 2]", "",
                                         "Испытатель: & <Иванов>"}));

    // Visible group table and chart come after the conclusion's place; the signature is last
    // and gets no paragraph mark of its own.
    s.groupTableVisible = true;
    s.groupChartVisible = true;
    // With the histogram and graph off, the group chart is the first picture added and becomes
    // picture 1.
    options.histogram = false;
    options.graph = false;
    DocxDocument groups(kReportCaption);
    EXPECT_FALSE(ComposeReport(groups, options, s));
    EXPECT_EQ(
        Outline(groups),
        (QStringList{"Данные по группам:", "[table Расстояние|Группа 1/0,1|500,0]", "",
                     "Распределения по группам", "[picture 1]", "", "Испытатель: & <Иванов>"}));
    // back() is the signature itself, which also confirms that no empty paragraph follows it.
    const auto& signature = std::get<DocxDocument::Paragraph>(groups.Blocks().back());
    EXPECT_EQ(signature.alignment, DocxDocument::Alignment::Right);
    EXPECT_TRUE(signature.runs[0].font.italic);
}

TEST(ReportComposition, DepthTableFollowsTheGroupTable) {
    ReportOptions options;
    options.title = options.image = options.results = options.statistics = false;
    options.histogram = options.conclusion = false;
    options.groupData = options.groupChart = true;
    ReportSources s = SquarePyramid();
    s.groupTableVisible = s.groupChartVisible = true;
    // The text has no colon at its end; the composer adds one, as the expected outline shows.
    s.depthHeading = QStringLiteral("Глубина упрочнения CHD, граница 550,0 HV");
    s.depthGrid = {{"Группа", "Глубина, мм"}, {"Группа 1", "0,75"}};

    DocxDocument doc(kReportCaption);
    EXPECT_FALSE(ComposeReport(doc, options, s));
    EXPECT_EQ(Outline(doc),
              (QStringList{"Данные по группам:", "[table Расстояние|Группа 1/0,1|500,0]", "",
                           "Глубина упрочнения CHD, граница 550,0 HV:",
                           "[table Группа|Глубина, мм/Группа 1|0,75]", "",
                           "Распределения по группам", "[picture 1]", "", ""}));

    // Without the group table, or with no group in the depth table, no depth table either.
    options.groupData = false;
    // Here the group table is still marked visible and the depth grid still has a group, so the
    // option alone decides.
    DocxDocument off(kReportCaption);
    EXPECT_FALSE(ComposeReport(off, options, s));
    // The word occurs in the heading and in the table's first row, so one search of the joined
    // outline covers both.
    EXPECT_FALSE(Outline(off).join('\n').contains("Глубина"));
    options.groupData = true;
    // Leaves just the heading row, which counts as no group.
    s.depthGrid.resize(1);
    DocxDocument empty(kReportCaption);
    EXPECT_FALSE(ComposeReport(empty, options, s));
    EXPECT_FALSE(Outline(empty).join('\n').contains("Глубина"));
}

TEST(ReportComposition, ImageEntriesWithoutASelectionStopTheReport) {
    ReportSources s = SquarePyramid();
    // imageEntries stays at 1, so the report has an image to show but no name for it.
    s.selectedImage.reset();
    DocxDocument doc(kReportCaption);
    const std::optional<QString> stopped = ComposeReport(doc, ReportOptions(), s);
    ASSERT_TRUE(stopped);
    // An empty message would still count as a stop but would tell the user nothing.
    EXPECT_FALSE(stopped->isEmpty());
}

TEST(ReportComposition, BadInputStillMakesADocument) {
    ReportOptions options;
    options.titleText = "<b>&amp;\tГОСТ\n";
    options.signature = true;
    // The length is checked in full at the end, so a signature that was cut short would fail.
    options.signatureText = QString(10000, QChar(u'ж'));
    ReportSources s = SquarePyramid();
    s.micrometresPerPixel = 0;  // scale of 0 µm per pixel
    s.shownImage = QImage();    // the entry's file is gone: nothing shown
    s.selectedImage = "a<b>&c.bmp";
    s.resultsGrid = {{"№№", "HV"}};  // no results
    s.statisticsGrid = {};
    s.histogram = [] { return QImage(); };  // a chart with nothing to draw
    DocxDocument doc(kReportCaption);
    EXPECT_FALSE(ComposeReport(doc, options, s));
    const QStringList outline = Outline(doc);
    // contains compares whole lines, so the caption must be the bare file name: with a scale of 0
    // no magnification is added.
    EXPECT_TRUE(outline.contains("a<b>&c.bmp")) << outline.join('\n').toStdString();
    EXPECT_EQ(outline.last(), QString(10000, QChar(u'ж')));
    // Composing can succeed while packing fails, so the package is built as well from the same odd
    // text.
    EXPECT_TRUE(doc.Package());
}

TEST(ReportFile, NewNamesNeverReplaceAReport) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Asking for a free path reserves nothing: the first save below still gets this same name.
    EXPECT_EQ(FreeReportPath(folder), folder + "/Автоотчёт Kelvane.docx");
    SavedReport first = SaveReportFile(folder, "one");
    // Stops on failure because the checks below read this file back.
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    SavedReport second = SaveReportFile(folder, "two");
    SavedReport third = SaveReportFile(folder, "three");
    EXPECT_EQ(first.path, folder + "/Автоотчёт Kelvane.docx");
    // Numbering starts at 2, since the name without a number counts as the first.
    EXPECT_EQ(second.path, folder + "/Автоотчёт Kelvane (2).docx");
    EXPECT_EQ(third.path, folder + "/Автоотчёт Kelvane (3).docx");
    QFile file(first.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read after all three saves, so it shows that the later ones left the first report's content
    // alone.
    EXPECT_EQ(file.readAll(), "one");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3) << "no temporary file left";
}

// Another program takes the free name between the choice and the rename: the report goes to the
// next free name, and the other file is left as it is.
TEST(ReportFile, ANameTakenMeanwhileMovesTheReportOnAndKeepsTheOtherFile) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString taken = folder + "/Автоотчёт Kelvane.docx";
    // Makes the hook plant the other file once, so later steps cannot write it again.
    bool tookIt = false;
    // The hook runs before the step it is told about, so the file it creates is already there when
    // the rename is tried.
    SetFileFaultHook([&](FileStep step, const QString& path) {
        if (step == FileStep::Rename && path == taken && !tookIt) {
            tookIt = true;
            QFile other(taken);
            if (other.open(QIODevice::WriteOnly)) other.write("other");
        }
        // 0 reports no fault and lets the step go on; the clash comes from the planted file alone.
        return 0;
    });
    const SavedReport saved = SaveReportFile(folder, "report");
    // Removed before the first assertion, which may leave the test early: the lambda refers to
    // local variables and must not be called once they are gone.
    SetFileFaultHook({});
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_EQ(saved.path, folder + "/Автоотчёт Kelvane (2).docx");
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "other");
    // The two files are the other program's and the report under its second name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST(ReportFile, AnUnwritableFolderGivesTheNameAndTheReasonAndLeavesNothing) {
    QTemporaryDir dir;
    // This folder is deliberately not created.
    const QString missing = dir.path() + "/Temp";
    SavedReport saved = SaveReportFile(missing, "x");
    EXPECT_FALSE(saved.ok());
    // The path is filled in even on failure, so a message can name the file that could not be
    // written.
    EXPECT_TRUE(saved.path.endsWith("Автоотчёт Kelvane.docx"));
    EXPECT_TRUE(saved.error.contains("не существует")) << saved.error.toStdString();

    if (geteuid() != 0) {  // root writes into read-only folders
        QDir(dir.path()).mkdir("ro");
        const QString readOnly = dir.path() + "/ro";
        // Read and execute permission let the folder be listed, but without write permission no
        // file can be created in it.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        saved = SaveReportFile(readOnly, "x");
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(QDir(readOnly).entryList(QDir::Files).isEmpty());
        // Write permission comes back so that the temporary folder can be removed even if a file
        // was left inside.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A heading never stands alone at the foot of a page: it keeps with the table or chart it heads,
// and the image with its caption; nothing else is tied to what follows it.
TEST(ReportComposition, HeadingsKeepWithWhatTheyHead) {
    ReportSources s = SquarePyramid();
    // The group and depth tables need a data row as well as their flags; otherwise their headings
    // would be missing from the list below.
    s.groupGrid = {{"Расстояние", "Группа 1"}, {"0,1", "640,0"}};
    s.depthGrid = {{"Группа", "Глубина"}, {"Группа 1", "0,4"}};
    s.depthHeading = QStringLiteral("Эффективная глубина");
    s.groupTableVisible = true;
    s.groupChartVisible = true;
    ReportOptions options;
    options.graph = true;
    options.groupData = true;
    options.groupChart = true;
    DocxDocument doc(kReportCaption);
    ASSERT_FALSE(ComposeReport(doc, options, s));
    const QStringList lines = Outline(doc);
    QStringList kept;
    for (size_t i = 0; i < doc.Blocks().size(); ++i) {
        const auto* paragraph = std::get_if<DocxDocument::Paragraph>(&doc.Blocks()[i]);
        // Tables are passed over, since the flag belongs to paragraphs. The block index picks the
        // matching line of the outline.
        if (paragraph && paragraph->keepWithNext) kept << lines[qsizetype(i)];
    }
    // The image is listed because its caption comes after it. The chart pictures are not, since
    // their headings come before them and carry the flag instead.
    EXPECT_EQ(kept, (QStringList{"[picture 1]",
                                 "Результаты промеров:", "Cтатистика:", "Гистограмма распределения",
                                 "График изменения твердости", "Данные по группам:",
                                 "Эффективная глубина:", "Распределения по группам"}));
}

/*
 * Checks the report writer from two sides: documents are built with paragraph, table and picture
 * calls, then read as the block list held in memory and as the zipped package, unpacked and parsed
 * again. Small helpers flatten paragraphs and unpack parts, so that a test can compare plain
 * strings. The order of the calls in a test matters, because text, tables and pictures go in at an
 * insertion point that moves along with them. The caller numbers tables and pictures, starting
 * from 1. The magnification tests cover the arithmetic behind picture sizes and captions.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>
#include <cmath>

#include "docxdocument.h"
#include "docxpackage.h"
#include "magnification.h"
#include "unzip.h"

namespace {

using Para = DocxDocument::Paragraph;
using Alignment = DocxDocument::Alignment;

// Flattens the runs to one string. A picture becomes a visible placeholder, so a paragraph holding
// only a picture can be told from an empty one.
QString ParagraphText(const Para& p) {
    QString text;
    for (const DocxDocument::Run& run : p.runs) {
        if (run.kind == DocxDocument::Run::Kind::Text) text += run.text;
        if (run.kind == DocxDocument::Run::Kind::Tab) text += QLatin1Char('\t');
        if (run.kind == DocxDocument::Run::Kind::Picture) text += QStringLiteral("[picture]");
    }
    return text;
}

// Takes only the top-level paragraphs: tables are passed over, so an index here counts paragraphs
// and not blocks. The copies stay valid when the document is edited later.
std::vector<Para> Paragraphs(const DocxDocument& doc) {
    std::vector<Para> paragraphs;
    for (const DocxDocument::Block& block : doc.Blocks())
        if (const Para* p = std::get_if<Para>(&block)) paragraphs.push_back(*p);
    return paragraphs;
}

// Maps part names to their bytes. A failure is recorded without stopping the test, since ASSERT
// cannot be used in a function that returns a value. The map is then empty, and a caller's at()
// throws.
std::map<QString, QByteArray> Packaged(const DocxDocument& doc) {
    QString error;
    const std::optional<QByteArray> zip = doc.Package(&error);
    EXPECT_TRUE(zip) << error.toStdString();
    if (!zip) return {};
    const auto entries = Unzip(*zip);
    EXPECT_TRUE(entries);
    return entries ? *entries : std::map<QString, QByteArray>{};
}

}  // namespace

// The step is rounded down, never to the nearest: 2.49 gives 1 although 2.5 is closer. Ratios
// above 1000 are held there. Below the smallest step, 0.01, and for zero or negative ratios the
// answer is 1.
TEST(Magnification, ChoosesTheLargestStandardStepThatFits) {
    struct Case {
        double ratio;
        float expected;
    } cases[] = {
        {546.7, 500.0f}, {2.5, 2.5f},   {2.49, 1.0f}, {1000.0, 1000.0f}, {5000.0, 1000.0f},
        {0.01, 0.01f},   {0.009, 1.0f}, {0.0, 1.0f},  {-3.0, 1.0f},
    };
    // Compared exactly and not within a tolerance, so 0.01 has to come back as the very float
    // nearest to it.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMagnification(c.ratio), c.expected) << "ratio " << c.ratio;
}

TEST(Magnification, SizesThePictureAtTheRealSizeTimesTheMagnification) {
    // 640 pixels at 0.5 µm are 0.32 mm; 496 points of text width are 174.96 mm: ratio 546.7.
    const MagnifiedPicture shown = MagnifyPicture(640, 480, 0.5, 496.0);
    // At 500 the 0.32 mm become 160 mm, and at 2.835 points to the millimetre that is 453.6
    // points. The height follows in the same way: 0.24 mm, 120 mm, 340.2 points.
    EXPECT_EQ(shown.magnification, 500.0f);
    EXPECT_NEAR(shown.size.width, 453.6, 1e-3);
    EXPECT_NEAR(shown.size.height, 340.2, 1e-3);
    // A specimen of 40 m for a page of 175 mm: shown at 1 and wider than the page.
    const MagnifiedPicture wide = MagnifyPicture(40000, 30000, 1000.0, 496.0);
    // The ratio is 174.96 mm / 40000 mm, about 0.004. That lies under the smallest step, so the
    // fallback of 1 applies and the width is not cut to the page.
    EXPECT_EQ(wide.magnification, 1.0f);
    EXPECT_GT(wide.size.width, 496.0);
}

// As with %g, trailing zeros are dropped, so 500 has no decimal part, and the tail that 0.025 has
// as a float does not show.
TEST(Magnification, CaptionNumbersAsPercentGWithTheLocaleSeparator) {
    EXPECT_EQ(MagnificationText(500.0f), "500");
    EXPECT_EQ(MagnificationText(2.5f), "2,5");
    EXPECT_EQ(MagnificationText(0.025f), "0,025");
}

TEST(DocxParagraphs, ParagraphMarksFontsAndAlignmentsFollowTheInsertionPoint) {
    DocxDocument doc(QStringLiteral("t"));
    // The line break at the end closes the title's paragraph, so the next text starts a new one.
    // "Method." has no break and leaves the insertion point behind its last letter.
    doc.WriteParagraph("Title\n", 20, true, true, false, DocxDocument::AlignCentre);
    doc.WriteParagraph("Method.", 14, true, false, false, DocxDocument::AlignCentre);
    // Two new paragraphs: the first stays empty as p[2], the second receives "Left" as p[3]. Zero
    // and negative counts must add nothing, or the total of four below would be wrong.
    doc.AddEmptyParagraphs(2);
    doc.AddEmptyParagraphs(0);
    doc.AddEmptyParagraphs(-4);
    doc.WriteParagraph("Left", 12, false, false, true, DocxDocument::AlignLeft);
    doc.FormatSelection(12, false, false, true, 7);  // an unknown code keeps the alignment
    const std::vector<Para> p = Paragraphs(doc);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(ParagraphText(p[0]), "Title");
    EXPECT_EQ(p[0].runs[0].font, (DocxDocument::Font{20, true, true, false}));
    EXPECT_EQ(p[0].alignment, Alignment::Centre);
    EXPECT_EQ(ParagraphText(p[1]), "Method.");
    EXPECT_EQ(p[1].runs[0].font.sizePt, 14);
    EXPECT_EQ(ParagraphText(p[2]), "");
    EXPECT_EQ(p[2].alignment, Alignment::Centre) << "a new paragraph keeps the alignment";
    // An empty paragraph has no run to carry a font, so its size is read from the paragraph mark,
    // which took over the 14 points of the text before it.
    EXPECT_EQ(p[2].markFont.sizePt, 14);
    EXPECT_EQ(ParagraphText(p[3]), "Left");
    EXPECT_EQ(p[3].alignment, Alignment::Left);
}

// XML 1.0 forbids most control characters even as escapes, so they have to be dropped, while
// markup characters have to survive as text. The caption is awkward too, because it is written to
// docProps/core.xml.
TEST(DocxParagraphs, TextIsEscapedAndControlCharactersCannotBreakTheXml) {
    DocxDocument doc(QStringLiteral("<&\"caption\">"));
    const QString hostile = QStringLiteral("a < b && c > d \"q\" 'x' ]]> \x01\x1f\xFFFF end");
    // Three kinds of break in one call: CR LF counts as one break and a lone CR as one, which
    // gives three paragraphs. The tab stays inside its paragraph.
    doc.WriteParagraph(hostile + "\r\nsecond\rthird\tcol", 12, false, false, false, -1);
    const std::vector<Para> p = Paragraphs(doc);
    ASSERT_EQ(p.size(), 3u);
    // The two spaces before "end" stood on either side of the three dropped characters.
    EXPECT_EQ(ParagraphText(p[0]), "a < b && c > d \"q\" 'x' ]]>  end");
    EXPECT_EQ(ParagraphText(p[1]), "second");
    EXPECT_EQ(ParagraphText(p[2]), "third\tcol");

    const auto parts = Packaged(doc);
    ASSERT_TRUE(parts.count("word/document.xml"));
    QString error;
    EXPECT_EQ(BodyText(parts.at("word/document.xml"), &error),
              "a < b && c > d \"q\" 'x' ]]>  end\nsecond\nthird\tcol");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Relationship parts are XML as well, in spite of their extension.
    for (const auto& [name, bytes] : parts) {
        if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
        // The reader reports an error only when it gets there, so the part has to be read to its
        // end before hasError() means anything.
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd()) reader.readNext();
        EXPECT_FALSE(reader.hasError())
            << name.toStdString() << ": " << reader.errorString().toStdString();
    }
}

// Rows are cut at line breaks and cells at tabs, then short rows are filled with empty cells up to
// the widest. In "tab" the second row grows to a, b, c, so the header gets a third, empty cell. In
// "break" the row ends after a, and b starts the next one together with c. An empty grid still
// gives one empty cell.
TEST(DocxTables, EveryCellOfTheGridBecomesACellAndTabsAndBreaksCutFurther) {
    struct Case {
        const char* name;
        std::vector<QStringList> grid;
        std::vector<QStringList> rows;
    } cases[] = {
        {"plain", {{"№", "A", "B"}, {"1", "2", "3"}}, {{"№", "A", "B"}, {"1", "2", "3"}}},
        {"tab", {{"h", "x"}, {"a\tb", "c"}}, {{"h", "x", ""}, {"a", "b", "c"}}},
        {"break", {{"h", "x"}, {"a\nb", "c"}}, {{"h", "x"}, {"a", ""}, {"b", "c"}}},
        {"header only", {{"№", "HV"}}, {{"№", "HV"}}},
        {"nothing", {}, {{""}}},
        {"ragged", {{"a"}, {"b", "c", "d"}}, {{"a", "", ""}, {"b", "c", "d"}}},
    };
    for (const Case& c : cases) {
        DocxDocument doc(QStringLiteral("t"));
        doc.WriteParagraph("Heading:\n", 12, true, false, false, -1);
        EXPECT_TRUE(doc.InsertGridTable(1, c.grid)) << c.name;
        const auto& blocks = doc.Blocks();
        // The break after the heading had opened a paragraph, yet the table is block 1: it stands
        // directly below the heading with no empty line between.
        ASSERT_EQ(blocks.size(), 4u) << c.name;  // heading, table, empty paragraph, insertion point
        const auto* table = std::get_if<DocxDocument::Table>(&blocks[1]);
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(table->rows, c.rows) << c.name;
        EXPECT_EQ(table->columnWidthsTwips.size(), static_cast<size_t>(c.rows[0].size()));
        int total = 0;
        for (int w : table->columnWidthsTwips) total += w;
        // Widths are whole twips, twentieths of a point, so rounding may shift each column by up
        // to one. The tolerance therefore grows with the number of columns.
        EXPECT_NEAR(total, doc.UsableWidthPt() * 20, c.rows[0].size() + 1) << c.name;
    }
}

TEST(DocxTables, FixedRowAndColumnAreGreyBoldAndAligned) {
    DocxDocument doc(QStringLiteral("t"));
    // The cells are met row by row: 0 is the corner, 1 the rest of the header, 2 the first column,
    // 3 the only data cell.
    doc.InsertGridTable(1, {{"№", "HV"}, {"1", "640,5"}});
    const auto parts = Packaged(doc);
    QXmlStreamReader reader(parts.at("word/document.xml"));
    struct Cell {
        QString text, jc, fill, bottom, right;
        bool bold = false;
    };
    std::vector<Cell> cells;
    QStringList tableBorders;
    bool inTableBorders = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // The table's border list and the borders of a cell use the same element names (top, left,
        // bottom, right). The flag keeps the two apart.
        if (reader.isEndElement() && reader.name() == u"tblBorders") inTableBorders = false;
        // Stops at the end of the table, or the formatting of the paragraphs after it would be
        // credited to the last cell.
        if (reader.isEndElement() && reader.name() == u"tbl") break;
        if (!reader.isStartElement()) continue;
        const auto name = reader.name();
        // Read before the chain below, because readElementText() moves the reader on past the
        // element.
        const QString val = reader.attributes().value(QStringLiteral("w:val")).toString();
        if (name == u"tblBorders")
            inTableBorders = true;
        else if (inTableBorders)
            tableBorders << name.toString() + "=" + val;
        else if (name == u"tc")
            cells.push_back({});
        else if (cells.empty())
            continue;
        else if (name == u"shd")
            cells.back().fill = reader.attributes().value("w:fill").toString();
        else if (name == u"bottom")
            cells.back().bottom = val;
        else if (name == u"right")
            cells.back().right = val;
        else if (name == u"jc")
            cells.back().jc = val;
        else if (name == u"b")
            cells.back().bold = true;
        else if (name == u"t")
            cells.back().text = reader.readElementText();
    }
    EXPECT_EQ(tableBorders,
              (QStringList{"top=thinThickSmallGap", "left=double", "bottom=thickThinSmallGap",
                           "right=double", "insideH=single", "insideV=single"}));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].jc, "left");
    EXPECT_EQ(cells[1].jc, "center");
    EXPECT_EQ(cells[2].jc, "left");
    EXPECT_EQ(cells[3].jc, "right");
    // The header row and the first column share the grey fill and the bold type. The data cell has
    // neither.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(cells[i].fill, "D9D9D9") << i;
        EXPECT_TRUE(cells[i].bold) << i;
    }
    EXPECT_EQ(cells[3].fill, "");
    EXPECT_FALSE(cells[3].bold);
    // A double line divides the fixed cells from the data: below the header row and to the right
    // of the first column. The corner cell has both.
    EXPECT_EQ(cells[0].bottom, "double");
    EXPECT_EQ(cells[0].right, "double");
    EXPECT_EQ(cells[1].bottom, "double");
    EXPECT_EQ(cells[2].right, "double");
    EXPECT_EQ(cells[3].text, "640,5");
}

// Without a magnification the picture is enlarged by whole per cent as far as the text width
// allows: 640 pixels are 480 points, 496.075 / 480 is 1.033, so 103 % and 494.4 points.
TEST(DocxPictures, ImageAtAStandardMagnificationOrFillingTheWidth) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::gray);
    struct Case {
        bool wanted;
        double umPerPixel;
        QString caption;
        double widthPt;
    } cases[] = {
        {true, 0.5, QStringLiteral("шлиф 1.bmp Увеличение x500\n"), 453.6},
        {true, 0.0, QStringLiteral("шлиф 1.bmp\n"), 480.0 * 103 / 100},
        {false, 0.5, QStringLiteral("шлиф 1.bmp\n"), 480.0 * 103 / 100},
    };
    for (const Case& c : cases) {
        DocxDocument doc(QStringLiteral("t"));
        // The page width of 595.3 points less the side margins of 2.5 cm and 1 cm, at 28.35 points
        // to the centimetre.
        EXPECT_NEAR(doc.UsableWidthPt(), 496.075, 1e-3);
        // The caption is returned and carries the file's name without its folder. The
        // magnification is named only when it is wanted and the scale is known, so a scale of 0
        // leaves it out.
        const QString caption = doc.InsertImagePicture(1, image, QStringLiteral("/x/y/шлиф 1.bmp"),
                                                       c.wanted, c.umPerPixel);
        EXPECT_EQ(caption, c.caption);
        ASSERT_EQ(doc.Pictures().size(), 1u);
        EXPECT_NEAR(doc.Pictures()[0].size.width, c.widthPt, 1e-3) << c.caption.toStdString();
        const std::vector<Para> p = Paragraphs(doc);
        // The picture's paragraph and the one after it. The caption is not among them: its closing
        // line break would have made a third.
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(ParagraphText(p[0]), "[picture]");
        EXPECT_EQ(p[0].alignment, Alignment::Centre);
        EXPECT_EQ(p[1].alignment, Alignment::Centre);
    }
}

TEST(DocxPictures, ChartsAtTheirScaleAndAMissingPictureKeepsItsPlace) {
    QImage chart(600, 400, QImage::Format_RGB32);
    chart.fill(Qt::white);
    DocxDocument doc(QStringLiteral("t"));
    // Nothing shown in the image area: the picture counts but shows nothing, and there is no
    // magnification to give.
    EXPECT_EQ(doc.InsertImagePicture(1, QImage(), "gone.jpg", true, 0.5), "gone.jpg\n");
    // A null chart is accepted as well and takes number 3, so later numbers do not shift.
    EXPECT_TRUE(doc.InsertChartPicture(chart, 2, 50));
    EXPECT_TRUE(doc.InsertChartPicture(QImage(), 3, 50));
    ASSERT_EQ(doc.Pictures().size(), 3u);
    EXPECT_TRUE(doc.Pictures()[0].bytes.isEmpty());
    // A pixel is 0.75 points, so 600 pixels at 50 % are 225 points.
    EXPECT_NEAR(doc.Pictures()[1].size.width, 225.0, 1e-9);
    EXPECT_NEAR(doc.Pictures()[1].size.height, 150.0, 1e-9);
    const auto parts = Packaged(doc);
    // Part names follow the picture's number and not the count of files: the chart is image2 even
    // though there is no image1.
    EXPECT_FALSE(parts.count("word/media/image1.png"));
    ASSERT_TRUE(parts.count("word/media/image2.png"));
    EXPECT_FALSE(parts.count("word/media/image3.png"));
    QImage back;
    EXPECT_TRUE(back.loadFromData(parts.at("word/media/image2.png"), "PNG"));
    EXPECT_EQ(back.size(), QSize(600, 400));
    // A relationship may only name a part that is in the package, so a picture without bytes gets
    // none.
    const QByteArray rels = parts.at("word/_rels/document.xml.rels");
    EXPECT_TRUE(rels.contains("media/image2.png"));
    EXPECT_FALSE(rels.contains("media/image1.png"));
    // A position that names no picture leaves the pictures as they are.
    EXPECT_FALSE(doc.InsertChartPicture(chart, 9, 50));
}

TEST(DocxPackage, PageSetUpAndEveryPartListed) {
    DocxDocument doc(QStringLiteral("Автоотчёт Kelvane"));
    doc.WriteParagraph("x", 12, false, false, false, -1);
    const auto parts = Packaged(doc);
    for (const char* name :
         {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
          "word/settings.xml", "word/_rels/document.xml.rels", "docProps/core.xml"})
        EXPECT_TRUE(parts.count(QLatin1String(name))) << name;
    // In twips 1.5 cm is 850.5 and 2.5 cm is 1417.5, rounded up to 851 and 1418.
    const QByteArray document = parts.at("word/document.xml");
    // Margins: top and bottom 1.5 cm, left 2.5 cm, right 1 cm (in twentieths of a point).
    EXPECT_TRUE(document.contains(R"(w:top="851" w:right="567" w:bottom="851" w:left="1418")"))
        << document.toStdString();
    EXPECT_TRUE(parts.at("word/settings.xml").contains("hideSpellingErrors"));
    EXPECT_TRUE(parts.at("word/styles.xml").contains(R"(w:after="0")"));
    EXPECT_TRUE(
        parts.at("docProps/core.xml").contains(QStringLiteral("Автоотчёт Kelvane").toUtf8()));
    doc.SetPageMargins(2, 2, 2, 2);
    // The 4 is the left and right margins together in centimetres. The top and bottom ones do not
    // affect the width.
    EXPECT_NEAR(doc.UsableWidthPt(), 595.3 - 4 * 28.35, 1e-3);
}

// A photograph is stored as a JPEG (the file it was read from, when there is one, byte for byte);
// charts stay PNG.
TEST(DocxPictures, PhotographsAreJpegsAndAJpegFileGoesInAsItStands) {
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(120, 120, 124));
    QImage chart(600, 400, QImage::Format_ARGB32);
    chart.fill(Qt::transparent);
    // Only the first and last two bytes are those of a JPEG file; the rest cannot be decoded.
    // Finding the same bytes in the package shows that the file was not encoded again. The length
    // is given because the array is built from raw bytes.
    const QByteArray file = QByteArray("\xFF\xD8 the file's own bytes \xFF\xD9", 26);
    DocxDocument doc(QStringLiteral("t"));
    doc.InsertImagePicture(1, photo, "a.bmp", false, 0);
    doc.InsertImagePicture(2, photo, "b.jpg", false, 0, file);
    doc.InsertChartPicture(chart, 3, 50);
    const auto parts = Packaged(doc);
    ASSERT_TRUE(parts.count("word/media/image1.jpeg"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(parts.at("word/media/image1.jpeg"), "JPEG"));
    EXPECT_EQ(back.size(), photo.size());
    // JPEG is lossy, so the grey value may differ slightly.
    EXPECT_NEAR(qGray(back.pixel(160, 120)), qGray(photo.pixel(160, 120)), 2);
    ASSERT_TRUE(parts.count("word/media/image2.jpeg"));
    EXPECT_EQ(parts.at("word/media/image2.jpeg"), file);
    ASSERT_TRUE(parts.count("word/media/image3.png"));
    ASSERT_TRUE(back.loadFromData(parts.at("word/media/image3.png"), "PNG"));
    EXPECT_EQ(back.pixel(10, 10), qRgb(255, 255, 255));  // transparency flattened onto white
    // A package has to declare the content type of every extension it uses.
    EXPECT_TRUE(
        parts.at("[Content_Types].xml").contains("Extension=\"jpeg\" ContentType=\"image/jpeg\""));
    const QByteArray rels = parts.at("word/_rels/document.xml.rels");
    EXPECT_TRUE(rels.contains("media/image1.jpeg"));
    EXPECT_TRUE(rels.contains("media/image3.png"));
}

// A table that runs over a page repeats its header row there, and no row is cut in two.
TEST(DocxTables, TheHeaderRowRepeatsOnEveryPage) {
    DocxDocument doc(QStringLiteral("t"));
    std::vector<QStringList> grid = {{"№№", "HV"}};
    for (int i = 1; i <= 60; ++i) grid.push_back({QString::number(i), "640,5"});
    doc.InsertGridTable(1, grid);
    const QByteArray xml = Packaged(doc).at("word/document.xml");
    // One header row and 60 result rows.
    EXPECT_EQ(xml.count("<w:tr>"), 61);
    EXPECT_EQ(xml.count("<w:cantSplit/>"), 61);
    EXPECT_EQ(xml.count("<w:tblHeader/>"), 1);
    // The mark lies between the first row's opening tag and the header's text, so it belongs to
    // the first row.
    EXPECT_LT(xml.indexOf("<w:tblHeader/>"), xml.indexOf("№№"));
    EXPECT_GT(xml.indexOf("<w:tblHeader/>"), xml.indexOf("<w:tr>"));
}

// A long table's rows stand in order between the paragraphs around it, and the document is
// well-formed XML.
TEST(DocxTables, ALongTableKeepsItsRowsInOrderBetweenItsParagraphs) {
    std::vector<QStringList> grid{{"№", "HV", "Образец"}};
    // Odd rows carry markup characters and even rows an empty cell, which must still give a line
    // of its own, or all later lines would move up.
    for (int r = 1; r <= 83; ++r)
        grid.push_back({QString::number(r), QStringLiteral("%1,5").arg(600 + r),
                        r % 2 ? QStringLiteral("шлиф <%1> & \"A\"").arg(r) : QString()});
    DocxDocument doc(QStringLiteral("t"));
    doc.WriteParagraph("Before\n", 12, true, false, false, -1);
    doc.InsertGridTable(1, grid);
    doc.InsertGridTable(2, {{"a", "b"}, {"c", "d"}});
    doc.WriteParagraph("After\n", 12, false, false, false, -1);
    const auto parts = Packaged(doc);
    QString error;
    const QString text = BodyText(parts.at("word/document.xml"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList expected{"Before"};
    for (const QStringList& row : grid)
        for (const QString& cell : row) expected << cell;
    // One empty paragraph follows each table. It also keeps the two tables apart.
    expected << ""
             << "a"
             << "b"
             << "c"
             << "d"
             << ""
             << "After";
    // Only the beginning is compared, since the break after "After" leaves one more empty
    // paragraph at the end.
    EXPECT_EQ(text.split('\n').mid(0, expected.size()), expected);
}

/*
 * Builds a word-processor document in memory as a list of paragraphs and tables and turns it into
 * the parts of a docx package. Content goes in at the end, where the last block is always an open
 * paragraph that takes further runs. Pictures are encoded on other threads, and SettlePictures
 * must collect their bytes before the output is written. A picture's index in the list gives the
 * drawing's relationship id, the relationship entry and the media file name, so BodyWriter and
 * Parts have to derive them alike.
 */
#include "docxdocument.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "docxpackage.h"
#include "jpegencoder.h"

namespace {

// The XML writer finds an element's prefix by its namespace address. DocumentXml therefore
// declares each of these once at the root; an undeclared one would get a generated prefix wherever
// it is used.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWp =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kPic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

// Both follow from 72 points to the inch: 914400 EMU / 72 = 12700, and 1440 twips / 72 = 20.
constexpr int kEmuPerPoint = 12700;
constexpr int kTwipsPerPoint = 20;
// The light grey of the fixed cells (15 % grey).
const QString kFixedShade = QStringLiteral("D9D9D9");

// Characters that XML 1.0 cannot carry (other control characters, non-characters, unpaired
// surrogates) are left out; tab and paragraph marks are handled by the callers.
bool Storable(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    // Tab, carriage return and line feed are refused here too, although XML allows them, so
    // callers must deal with them before filtering.
    if (c < 0x20) return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    // Each half of a surrogate pair looks for its partner, so a loop over single code units keeps
    // both halves of a pair and drops a lone one.
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
    if (QChar::isLowSurrogate(c)) return i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
    return true;
}

QString Storable(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (Storable(text, i)) clean.append(text.at(i));
    return clean;
}

// Cuts the grid's text the way a table made from tab-separated lines is: every tab starts a
// further cell and every line break a further row; rows are padded to the widest.
std::vector<QStringList> CutIntoCells(const std::vector<QStringList>& grid) {
    // Joining and cutting again lets breaks inside a cell reshape the grid: the row {"x\ny", "z"}
    // becomes the rows {"x"} and {"y", "z"}, and the first is then padded to {"x", ""}.
    std::vector<QStringList> rows;
    for (const QStringList& row : grid) {
        QString line = row.join(QLatin1Char('\t'));
        // The pair goes first: replacing the lone carriage return before it would turn one line
        // break into two and add an empty row.
        line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& part : line.split(QLatin1Char('\n')))
            rows.push_back(part.split(QLatin1Char('\t')));
    }
    qsizetype columns = 1;
    for (const QStringList& row : rows) columns = std::max(columns, row.size());
    // An empty grid still gives one row, which the padding below fills with one empty cell.
    // InsertGridTable relies on this when it reads the first row's width.
    if (rows.empty()) rows.push_back(QStringList());
    for (QStringList& row : rows) {
        while (row.size() < columns) row.append(QString());
        // Cells are filtered only after the cutting, because Storable would remove the tabs and
        // line breaks that mark the cuts.
        for (QString& cell : row) cell = Storable(cell);
    }
    return rows;
}

// Left, and any value outside the enumeration, ends in "left".
const char* AlignmentValue(DocxDocument::Alignment alignment) {
    switch (alignment) {
        case DocxDocument::Alignment::Centre:
            return "center";
        case DocxDocument::Alignment::Right:
            return "right";
        case DocxDocument::Alignment::Left:
            break;
    }
    return "left";
}

// Writes blocks into a writer it only refers to, which must outlive it. Each method closes the
// elements it opens, so calls can be nested freely. The schema fixes the order of the children in
// elements such as pPr, tblPr and tcPr; rearranging the calls can make a document that Word
// reports as damaged.
class BodyWriter {
  public:
    explicit BodyWriter(QXmlStreamWriter& xml) : xml_(xml) {}

    void Val(const QString& element, const QString& value) {
        // An empty element's tag stays open for attributes until something else is written, so its
        // attribute calls must follow it directly. The same holds for every empty element below.
        xml_.writeEmptyElement(kW, element);
        xml_.writeAttribute(kW, QStringLiteral("val"), value);
    }

    void FontProperties(const DocxDocument::Font& font) {
        xml_.writeStartElement(kW, QStringLiteral("rPr"));
        if (font.bold) {
            xml_.writeEmptyElement(kW, QStringLiteral("b"));
            // The elements ending in "Cs" repeat a setting for complex-script text, which does not
            // follow the plain element.
            xml_.writeEmptyElement(kW, QStringLiteral("bCs"));
        }
        if (font.italic) {
            xml_.writeEmptyElement(kW, QStringLiteral("i"));
            xml_.writeEmptyElement(kW, QStringLiteral("iCs"));
        }
        if (font.shadow) xml_.writeEmptyElement(kW, QStringLiteral("shadow"));
        // Sizes are stored in half-points: 12 pt is written as 24.
        Val(QStringLiteral("sz"), QString::number(font.sizePt * 2));
        Val(QStringLiteral("szCs"), QString::number(font.sizePt * 2));
        xml_.writeEndElement();
    }

    void TextRun(const QString& text, const DocxDocument::Font& font) {
        xml_.writeStartElement(kW, QStringLiteral("r"));
        FontProperties(font);
        xml_.writeStartElement(kW, QStringLiteral("t"));
        // Without this a reader may drop blanks at the start and end of the run, and words in
        // neighbouring runs would close up.
        xml_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        // The writer escapes markup characters, but characters that XML cannot carry must already
        // be gone: Insert and CutIntoCells filter them.
        xml_.writeCharacters(text);
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    void Picture(int index, const DocxDocument::Picture& picture, const DocxDocument::Font& font) {
        // A picture without bytes, such as a null image or a failed encoding, is left out. Parts
        // skips it by the same test, so no drawing refers to a relationship that does not exist.
        if (picture.bytes.isEmpty()) return;
        // Ids count from 1: index 0 gives id 1, relationship "rIdImage1" and, for a JPEG, the name
        // "image1.jpeg".
        const QString id = QString::number(index + 1);
        // Sizes are kept in points and written in EMU: 100 pt becomes 1270000.
        const QString cx = QString::number(std::llround(picture.size.width * kEmuPerPoint));
        const QString cy = QString::number(std::llround(picture.size.height * kEmuPerPoint));
        xml_.writeStartElement(kW, QStringLiteral("r"));
        FontProperties(font);
        xml_.writeStartElement(kW, QStringLiteral("drawing"));
        xml_.writeStartElement(kWp, QStringLiteral("inline"));
        // Attributes of the drawing elements carry no namespace, unlike those of the w: elements,
        // so they are written by bare name. The embed attribute below is the exception.
        for (const char* side : {"distT", "distB", "distL", "distR"})
            xml_.writeAttribute(QLatin1String(side), QStringLiteral("0"));
        xml_.writeEmptyElement(kWp, QStringLiteral("extent"));
        xml_.writeAttribute(QStringLiteral("cx"), cx);
        xml_.writeAttribute(QStringLiteral("cy"), cy);
        xml_.writeEmptyElement(kWp, QStringLiteral("docPr"));
        xml_.writeAttribute(QStringLiteral("id"), id);
        xml_.writeAttribute(QStringLiteral("name"), QStringLiteral("Рисунок ") + id);
        xml_.writeStartElement(kA, QStringLiteral("graphic"));
        xml_.writeStartElement(kA, QStringLiteral("graphicData"));
        xml_.writeAttribute(QStringLiteral("uri"), kPic);
        xml_.writeStartElement(kPic, QStringLiteral("pic"));
        xml_.writeStartElement(kPic, QStringLiteral("nvPicPr"));
        xml_.writeEmptyElement(kPic, QStringLiteral("cNvPr"));
        xml_.writeAttribute(QStringLiteral("id"), id);
        xml_.writeAttribute(QStringLiteral("name"),
                            QStringLiteral("image%1.%2").arg(id, picture.extension));
        xml_.writeEmptyElement(kPic, QStringLiteral("cNvPicPr"));
        xml_.writeEndElement();  // nvPicPr
        xml_.writeStartElement(kPic, QStringLiteral("blipFill"));
        xml_.writeEmptyElement(kA, QStringLiteral("blip"));
        // This must equal the id Parts gives the picture's relationship; it is the only link from
        // the drawing to the image file.
        xml_.writeAttribute(kR, QStringLiteral("embed"), QStringLiteral("rIdImage") + id);
        xml_.writeStartElement(kA, QStringLiteral("stretch"));
        // The empty rectangle stretches the whole image over the frame, so the size on paper comes
        // from the frame and not from the image's pixels.
        xml_.writeEmptyElement(kA, QStringLiteral("fillRect"));
        xml_.writeEndElement();  // stretch
        xml_.writeEndElement();  // blipFill
        xml_.writeStartElement(kPic, QStringLiteral("spPr"));
        xml_.writeStartElement(kA, QStringLiteral("xfrm"));
        xml_.writeEmptyElement(kA, QStringLiteral("off"));
        xml_.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        xml_.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        xml_.writeEmptyElement(kA, QStringLiteral("ext"));
        // The shape takes the same size as the extent above: the extent reserves the room in the
        // line, this one scales the picture.
        xml_.writeAttribute(QStringLiteral("cx"), cx);
        xml_.writeAttribute(QStringLiteral("cy"), cy);
        xml_.writeEndElement();  // xfrm
        xml_.writeStartElement(kA, QStringLiteral("prstGeom"));
        xml_.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        xml_.writeEmptyElement(kA, QStringLiteral("avLst"));
        xml_.writeEndElement();  // prstGeom
        xml_.writeEndElement();  // spPr
        xml_.writeEndElement();  // pic
        xml_.writeEndElement();  // graphicData
        xml_.writeEndElement();  // graphic
        xml_.writeEndElement();  // inline
        xml_.writeEndElement();  // drawing
        xml_.writeEndElement();  // r
    }

    // The font given here belongs to the paragraph mark, not to the text. It sets the line height
    // of a paragraph without runs, which is how empty lines get their size.
    void ParagraphProperties(DocxDocument::Alignment alignment, const DocxDocument::Font& mark,
                             bool keepWithNext) {
        xml_.writeStartElement(kW, QStringLiteral("pPr"));
        if (keepWithNext) xml_.writeEmptyElement(kW, QStringLiteral("keepNext"));
        Val(QStringLiteral("jc"), QLatin1String(AlignmentValue(alignment)));
        FontProperties(mark);
        xml_.writeEndElement();
    }

    // A paragraph without runs is still written and shows as an empty line. Tabs are runs of their
    // own with their own font, because a tab character inside the text would not be stored as a
    // tab element.
    void Paragraph(const DocxDocument::Paragraph& paragraph,
                   const std::vector<DocxDocument::Picture>& pictures) {
        xml_.writeStartElement(kW, QStringLiteral("p"));
        ParagraphProperties(paragraph.alignment, paragraph.markFont, paragraph.keepWithNext);
        for (const DocxDocument::Run& run : paragraph.runs) {
            switch (run.kind) {
                case DocxDocument::Run::Kind::Text:
                    TextRun(run.text, run.font);
                    break;
                case DocxDocument::Run::Kind::Tab:
                    xml_.writeStartElement(kW, QStringLiteral("r"));
                    FontProperties(run.font);
                    xml_.writeEmptyElement(kW, QStringLiteral("tab"));
                    xml_.writeEndElement();
                    break;
                case DocxDocument::Run::Kind::Picture:
                    // An index outside the picture list is passed over without output; runs that
                    // are not pictures carry -1.
                    if (run.picture >= 0 && run.picture < static_cast<int>(pictures.size()))
                        Picture(run.picture, pictures[static_cast<size_t>(run.picture)], run.font);
                    break;
            }
        }
        xml_.writeEndElement();
    }

    // The width is in eighths of a point: 12 is 1.5 pt and 4 is 0.5 pt.
    void Border(const char* side, const char* style, int eighths) {
        xml_.writeEmptyElement(kW, QLatin1String(side));
        xml_.writeAttribute(kW, QStringLiteral("val"), QLatin1String(style));
        xml_.writeAttribute(kW, QStringLiteral("sz"), QString::number(eighths));
        xml_.writeAttribute(kW, QStringLiteral("space"), QStringLiteral("0"));
        xml_.writeAttribute(kW, QStringLiteral("color"), QStringLiteral("auto"));
    }

    // Needs an entry in columnWidthsTwips for every cell of a row, because the widths are looked
    // up by column without a check. InsertGridTable ensures it by padding the rows to one length
    // and making one width per column.
    void Table(const DocxDocument::Table& table) {
        xml_.writeStartElement(kW, QStringLiteral("tbl"));
        xml_.writeStartElement(kW, QStringLiteral("tblPr"));
        xml_.writeEmptyElement(kW, QStringLiteral("tblW"));
        // With the type "pct" the width counts fiftieths of a percent, so 5000 is 100 % of the
        // text width.
        xml_.writeAttribute(kW, QStringLiteral("w"), QStringLiteral("5000"));
        xml_.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("pct"));
        xml_.writeStartElement(kW, QStringLiteral("tblBorders"));
        Border("top", "thinThickSmallGap", 12);
        Border("left", "double", 4);
        Border("bottom", "thickThinSmallGap", 12);
        Border("right", "double", 4);
        Border("insideH", "single", 4);
        Border("insideV", "single", 4);
        xml_.writeEndElement();
        xml_.writeEmptyElement(kW, QStringLiteral("tblLayout"));
        // With autofit the column widths are preferences, and the word processor may still widen a
        // column for long content.
        xml_.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("autofit"));
        xml_.writeEndElement();  // tblPr
        xml_.writeStartElement(kW, QStringLiteral("tblGrid"));
        for (int width : table.columnWidthsTwips) {
            xml_.writeEmptyElement(kW, QStringLiteral("gridCol"));
            xml_.writeAttribute(kW, QStringLiteral("w"), QString::number(width));
        }
        xml_.writeEndElement();
        for (size_t r = 0; r < table.rows.size(); ++r) {
            xml_.writeStartElement(kW, QStringLiteral("tr"));
            xml_.writeStartElement(kW, QStringLiteral("trPr"));
            xml_.writeEmptyElement(kW, QStringLiteral("cantSplit"));
            // Marks the row to be repeated at the top of each page the table runs on to; cantSplit
            // above keeps a row from breaking across two pages.
            if (r == 0) xml_.writeEmptyElement(kW, QStringLiteral("tblHeader"));
            xml_.writeEndElement();
            const QStringList& row = table.rows[r];
            for (qsizetype c = 0; c < row.size(); ++c) {
                // The first row and first column are headings: shaded, bold and set off by a
                // double line. The top left cell belongs to both and gets both lines.
                const bool fixed = r == 0 || c == 0;
                xml_.writeStartElement(kW, QStringLiteral("tc"));
                xml_.writeStartElement(kW, QStringLiteral("tcPr"));
                xml_.writeEmptyElement(kW, QStringLiteral("tcW"));
                xml_.writeAttribute(
                    kW, QStringLiteral("w"),
                    QString::number(table.columnWidthsTwips[static_cast<size_t>(c)]));
                xml_.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("dxa"));
                if (fixed) {
                    xml_.writeStartElement(kW, QStringLiteral("tcBorders"));
                    if (r == 0) Border("bottom", "double", 4);
                    if (c == 0) Border("right", "double", 4);
                    xml_.writeEndElement();
                    xml_.writeEmptyElement(kW, QStringLiteral("shd"));
                    // "clear" means no pattern over the background, so the fill colour is what
                    // shows.
                    xml_.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("clear"));
                    xml_.writeAttribute(kW, QStringLiteral("color"), QStringLiteral("auto"));
                    xml_.writeAttribute(kW, QStringLiteral("fill"), kFixedShade);
                }
                xml_.writeEndElement();  // tcPr
                // The first column (the top left cell too) is left-aligned, the rest of the first
                // row centred, every other cell right-aligned.
                const DocxDocument::Alignment alignment = c == 0   ? DocxDocument::Alignment::Left
                                                          : r == 0 ? DocxDocument::Alignment::Centre
                                                                   : DocxDocument::Alignment::Right;
                DocxDocument::Font font;
                font.sizePt = 12;
                font.bold = fixed;
                xml_.writeStartElement(kW, QStringLiteral("p"));
                ParagraphProperties(alignment, font, false);
                // An empty cell gets no run but keeps its paragraph: a table cell must contain at
                // least one, or Word treats the file as damaged.
                if (!row[c].isEmpty()) TextRun(row[c], font);
                xml_.writeEndElement();  // p
                xml_.writeEndElement();  // tc
            }
            xml_.writeEndElement();  // tr
        }
        xml_.writeEndElement();  // tbl
    }

  private:
    QXmlStreamWriter& xml_;
};

// Runs the callback at once between the declaration and the end of the document, so callbacks may
// capture locals by reference. The result is UTF-8 and marked standalone.
QByteArray SimpleXml(const std::function<void(QXmlStreamWriter&)>& body) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

QByteArray ContentTypesXml() {
    return SimpleXml([](QXmlStreamWriter& xml) {
        const QString ns =
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
        // Declared before the first element, the namespace lands on the root, and the elements
        // below it need no prefix.
        xml.writeDefaultNamespace(ns);
        xml.writeStartElement(ns, QStringLiteral("Types"));
        auto byExtension = [&](const char* extension, const char* type) {
            xml.writeEmptyElement(ns, QStringLiteral("Default"));
            xml.writeAttribute(QStringLiteral("Extension"), QLatin1String(extension));
            xml.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
        };
        auto byPart = [&](const char* part, const char* type) {
            xml.writeEmptyElement(ns, QStringLiteral("Override"));
            xml.writeAttribute(QStringLiteral("PartName"), QLatin1String(part));
            xml.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
        };
        // Defaults go by file extension and cover the relationship parts and the pictures. A
        // picture format with another extension needs its own entry here, or the package has a
        // part of unknown type.
        byExtension("rels", "application/vnd.openxmlformats-package.relationships+xml");
        byExtension("xml", "application/xml");
        byExtension("png", "image/png");
        byExtension("jpeg", "image/jpeg");
        // These parts end in .xml too, and an override by name wins over the default for the
        // extension. The names start with a slash here, unlike the entry names in Parts.
        byPart("/word/document.xml",
               "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
        byPart("/word/styles.xml",
               "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
        byPart("/word/settings.xml",
               "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
        byPart("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
        xml.writeEndElement();
    });
}

// One link from a package part to another. The target is relative to the folder of the part it
// starts from: "media/image1.png" linked from word/document.xml means word/media/image1.png.
struct Relationship {
    QString id;
    QString type;
    QString target;
};

QByteArray RelationshipsXml(const std::vector<Relationship>& relationships) {
    return SimpleXml([&](QXmlStreamWriter& xml) {
        const QString ns =
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
        xml.writeDefaultNamespace(ns);
        xml.writeStartElement(ns, QStringLiteral("Relationships"));
        for (const Relationship& r : relationships) {
            xml.writeEmptyElement(ns, QStringLiteral("Relationship"));
            xml.writeAttribute(QStringLiteral("Id"), r.id);
            xml.writeAttribute(QStringLiteral("Type"), r.type);
            xml.writeAttribute(QStringLiteral("Target"), r.target);
        }
        xml.writeEndElement();
    });
}

QByteArray CoreXml(const QString& title) {
    return SimpleXml([&](QXmlStreamWriter& xml) {
        const QString cp = QStringLiteral(
            "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
        const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
        xml.writeNamespace(cp, QStringLiteral("cp"));
        xml.writeNamespace(dc, QStringLiteral("dc"));
        xml.writeStartElement(cp, QStringLiteral("coreProperties"));
        // The title goes through the same filter as the body text, as it could hold characters
        // that XML cannot carry.
        xml.writeTextElement(dc, QStringLiteral("title"), Storable(title));
        xml.writeEndElement();
    });
}

// Sets the defaults on which the whole document rests. The runs name no font of their own, so the
// typeface given here, once for each script range, is the one all text uses.
QByteArray StylesXml() {
    return SimpleXml([](QXmlStreamWriter& xml) {
        xml.writeNamespace(kW, QStringLiteral("w"));
        xml.writeStartElement(kW, QStringLiteral("styles"));
        xml.writeStartElement(kW, QStringLiteral("docDefaults"));
        xml.writeStartElement(kW, QStringLiteral("rPrDefault"));
        xml.writeStartElement(kW, QStringLiteral("rPr"));
        xml.writeEmptyElement(kW, QStringLiteral("rFonts"));
        for (const char* script : {"ascii", "hAnsi", "eastAsia", "cs"})
            xml.writeAttribute(kW, QLatin1String(script), QStringLiteral("Times New Roman"));
        // Proofing off: the report's numbers and names are not for the spelling checker.
        xml.writeEmptyElement(kW, QStringLiteral("noProof"));
        xml.writeEmptyElement(kW, QStringLiteral("sz"));
        // 24 half-points, that is 12 pt; runs written by BodyWriter override it with their own
        // size.
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("24"));
        xml.writeEmptyElement(kW, QStringLiteral("szCs"));
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("24"));
        xml.writeEmptyElement(kW, QStringLiteral("lang"));
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("ru-RU"));
        xml.writeEndElement();  // rPr
        xml.writeEndElement();  // rPrDefault
        xml.writeStartElement(kW, QStringLiteral("pPrDefault"));
        xml.writeStartElement(kW, QStringLiteral("pPr"));
        // No space before or after a paragraph, single line spacing.
        xml.writeEmptyElement(kW, QStringLiteral("spacing"));
        xml.writeAttribute(kW, QStringLiteral("before"), QStringLiteral("0"));
        xml.writeAttribute(kW, QStringLiteral("beforeAutospacing"), QStringLiteral("0"));
        xml.writeAttribute(kW, QStringLiteral("after"), QStringLiteral("0"));
        xml.writeAttribute(kW, QStringLiteral("afterAutospacing"), QStringLiteral("0"));
        // With the rule "auto" the value counts 240ths of a line, so 240 is single spacing.
        xml.writeAttribute(kW, QStringLiteral("line"), QStringLiteral("240"));
        xml.writeAttribute(kW, QStringLiteral("lineRule"), QStringLiteral("auto"));
        xml.writeEndElement();  // pPr
        xml.writeEndElement();  // pPrDefault
        xml.writeEndElement();  // docDefaults
        // The default paragraph style adds no formatting, so paragraphs without a style get the
        // defaults above.
        xml.writeStartElement(kW, QStringLiteral("style"));
        xml.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("paragraph"));
        xml.writeAttribute(kW, QStringLiteral("default"), QStringLiteral("1"));
        xml.writeAttribute(kW, QStringLiteral("styleId"), QStringLiteral("Normal"));
        xml.writeEmptyElement(kW, QStringLiteral("name"));
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("Normal"));
        xml.writeEndElement();
        xml.writeEndElement();  // styles
    });
}

QByteArray SettingsXml() {
    return SimpleXml([](QXmlStreamWriter& xml) {
        xml.writeNamespace(kW, QStringLiteral("w"));
        xml.writeStartElement(kW, QStringLiteral("settings"));
        xml.writeEmptyElement(kW, QStringLiteral("hideSpellingErrors"));
        xml.writeEmptyElement(kW, QStringLiteral("hideGrammaticalErrors"));
        xml.writeEmptyElement(kW, QStringLiteral("defaultTabStop"));
        // In twips: 708 / 20 = 35.4 pt, about 1.25 cm. No paragraph sets tab stops, so every tab
        // moves to the next multiple of this distance.
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("708"));
        xml.writeEndElement();
    });
}

// Rounds to the nearest twip: 42.52 pt is 850.4 and gives 850.
int Twips(double points) { return static_cast<int>(std::lround(points * kTwipsPerPoint)); }

// A code that is none of the three keeps the alignment passed in, so a caller can change the font
// without touching the alignment.
DocxDocument::Alignment FromCode(int align, DocxDocument::Alignment unchanged) {
    switch (align) {
        case DocxDocument::AlignLeft:
            return DocxDocument::Alignment::Left;
        case DocxDocument::AlignCentre:
            return DocxDocument::Alignment::Centre;
        case DocxDocument::AlignRight:
            return DocxDocument::Alignment::Right;
        default:
            return unchanged;
    }
}

}  // namespace

DocxDocument::DocxDocument(const QString& caption) : caption_(caption) {
    // The document starts with an open, empty paragraph, because Current() needs one from the
    // first call on.
    blocks_.emplace_back(Paragraph{});
    SetPageMargins(1.5f, 1.5f, 2.5f, 1.0f);
}

// Tables and pictures take their widths from the margins when they are inserted. Later changes
// move the text borders but do not refit what is already there, so the margins come first.
void DocxDocument::SetPageMargins(float topCm, float bottomCm, float leftCm, float rightCm) {
    topPt_ = static_cast<float>(topCm * kPointsPerCentimetre);
    bottomPt_ = static_cast<float>(bottomCm * kPointsPerCentimetre);
    leftPt_ = static_cast<float>(leftCm * kPointsPerCentimetre);
    rightPt_ = static_cast<float>(rightCm * kPointsPerCentimetre);
}

double DocxDocument::UsableWidthPt() const { return kPageWidthPt - (leftPt_ + rightPt_); }

// Requires the last block to be a paragraph; std::get throws if it is a table. Every method that
// adds a table therefore puts a paragraph behind it. Fetch the reference again after a block is
// added, since another paragraph is then the current one.
DocxDocument::Paragraph& DocxDocument::Current() { return std::get<Paragraph>(blocks_.back()); }

void DocxDocument::EndParagraph() {
    Paragraph& current = Current();
    // The closed paragraph's mark takes the font in force now, which may differ from the font of
    // its text.
    current.markFont = font_;
    Paragraph next;
    next.alignment = current.alignment;  // a new paragraph keeps the format of the one it ends
    next.markFont = font_;
    next.keepWithNext = keepWithNext_;
    blocks_.emplace_back(std::move(next));
}

// Acts on the open paragraph at once, and EndParagraph passes the setting on to the paragraphs it
// opens until it is switched off.
void DocxDocument::KeepWithNext(bool on) {
    keepWithNext_ = on;
    Current().keepWithNext = on;
}

// Turns text into runs of the open paragraph: "A\tB\nC" adds the runs A, tab and B, ends the
// paragraph and leaves C in the new one. Without a final line break the paragraph stays open, and
// the next call continues it.
void DocxDocument::Insert(const QString& text) {
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty()) return;
        std::vector<Run>& runs = Current().runs;
        // Text in the same font joins the run before it, so text inserted in several calls does
        // not break up into many small runs.
        if (!runs.empty() && runs.back().kind == Run::Kind::Text && runs.back().font == font_)
            runs.back().text += pending;
        else
            runs.push_back(Run{Run::Kind::Text, pending, font_, -1});
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            // A carriage return with its line feed ends one paragraph, not two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            EndParagraph();
        } else if (c == QLatin1Char('\t')) {
            flush();
            Current().runs.push_back(Run{Run::Kind::Tab, {}, font_, -1});
        } else if (Storable(text, i)) {
            pending.append(c);
        }
    }
    flush();
}

// Sets the font for text still to come; runs already in the paragraph keep theirs. The alignment
// belongs to the paragraph as a whole, so it also moves text inserted earlier.
void DocxDocument::FormatSelection(int sizePt, bool bold, bool shadow, bool italic, int align) {
    font_ = Font{sizePt, bold, shadow, italic};
    Paragraph& current = Current();
    current.alignment = FromCode(align, current.alignment);
    current.markFont = font_;
}

// Does not end the paragraph by itself: the text has to bring its own line break, or the next text
// follows on the same line.
void DocxDocument::WriteParagraph(const QString& text, int sizePt, bool bold, bool shadow,
                                  bool italic, int align) {
    FormatSelection(sizePt, bold, shadow, italic, align);
    Insert(text);
}

// The first step closes the open paragraph, whatever it holds. After "abc", a count of 2 gives one
// empty paragraph and opens the next. Zero or a negative count does nothing.
void DocxDocument::AddEmptyParagraphs(int count) {
    for (int i = 0; i < count; ++i) EndParagraph();
}

int DocxDocument::TableCount() const {
    return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) {
        return std::holds_alternative<Table>(b);
    }));
}

// Puts the table at the end of the document whatever the position is. The position, counted from
// 1, only decides the result: whether the document now has a table of that number.
bool DocxDocument::InsertGridTable(int position, const std::vector<QStringList>& grid) {
    Table table;
    table.rows = CutIntoCells(grid);
    // Columns fitted to their contents, then stretched to the text width.
    const size_t columns = static_cast<size_t>(table.rows.front().size());
    // A column's weight is the length of its longest cell, with 60 characters as the limit so that
    // one long text cannot squeeze out the other columns.
    std::vector<double> weights(columns, 0.0);
    for (const QStringList& row : table.rows)
        for (size_t c = 0; c < columns; ++c)
            weights[c] = std::max(weights[c], static_cast<double>(std::min<qsizetype>(
                                                  row[static_cast<qsizetype>(c)].size(), 60)));
    double total = 0;
    // The 2 added to each weight gives empty columns some width and keeps the total above zero for
    // the division. With 9000 twips usable, longest cells of 8 and 18 characters weigh 10 and 20
    // and give columns of 3000 and 6000.
    for (double& w : weights) total += (w += 2.0);
    const int usable = Twips(UsableWidthPt());
    for (double w : weights)
        table.columnWidthsTwips.push_back(std::max(1, int(usable * w / total)));

    // The text typed into the paragraph of the insertion point became the table; that
    // paragraph's mark follows the table, and the paragraph mark typed behind it ends it.
    Paragraph current = std::move(Current());
    // The open paragraph makes way for the table and returns before it only if it holds something,
    // so an empty one leaves no blank line above the table.
    blocks_.pop_back();
    if (!current.runs.empty()) blocks_.emplace_back(current);
    blocks_.emplace_back(std::move(table));
    Paragraph after;
    after.alignment = current.alignment;
    after.markFont = font_;
    blocks_.emplace_back(std::move(after));
    // Closes the paragraph behind the table and opens another. Word joins tables that touch, so a
    // paragraph has to stand between two of them.
    EndParagraph();
    return position >= 1 && position <= TableCount();
}

// Stores the picture and puts a run for it into the open paragraph. The result counts from 0,
// while PictureAt counts from 1. A null image gets an entry too, so later pictures keep their
// numbers. The size set here is the natural one, which the callers then replace.
int DocxDocument::AddPicture(const QImage& image, QByteArray bytes, const QString& extension) {
    Picture picture;
    picture.bytes = std::move(bytes);
    picture.extension = extension;
    picture.pixels = image.size();
    picture.size = {image.width() * kPointsPerPixel, image.height() * kPointsPerPixel};
    pictures_.push_back(picture);
    const int index = static_cast<int>(pictures_.size()) - 1;
    Current().runs.push_back(Run{Run::Kind::Picture, {}, font_, index});
    return index;
}

// Starts encoding on another thread at once. The image is captured by value, an implicitly shared
// copy, so the caller may change or drop its own meanwhile. Until SettlePictures runs, the entry's
// bytes stay as they were. The encoder sees only the image and must not reach into the document.
void DocxDocument::EncodeBeside(int index, QByteArray (*encode)(const QImage&),
                                const QImage& picture) {
    pending_.push_back(
        {static_cast<size_t>(index),
         std::async(std::launch::async, [encode, picture] { return encode(picture); })});
}

// Waits for each encoding and stores its bytes. A future gives its result only once, so the list
// is cleared and further calls return at once. Const methods change the picture list through this
// one, so a document is to be used from one thread at a time.
void DocxDocument::SettlePictures() const {
    for (PendingPicture& pending : pending_) pictures_[pending.index].bytes = pending.bytes.get();
    pending_.clear();
}

const std::vector<DocxDocument::Picture>& DocxDocument::Pictures() const {
    SettlePictures();
    return pictures_;
}

// Does not wait for the encoding, so the bytes may still be empty, while the pixel size is already
// set. The pointer goes stale when another picture is added.
DocxDocument::Picture* DocxDocument::PictureAt(int position) {
    if (position < 1 || position > static_cast<int>(pictures_.size())) return nullptr;
    return &pictures_[static_cast<size_t>(position - 1)];
}

namespace {

// Pictures stand on white paper: anything transparent is flattened onto white.
QImage OnWhite(const QImage& picture) {
    // An opaque picture is returned as it is, sharing its pixels; only one with an alpha channel
    // is painted anew.
    if (!picture.hasAlphaChannel()) return picture;
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, picture);
    return image;
}

// Photographs of a specimen. At this quality the picture cannot be told from the original at the
// report's magnifications; it is encoded by libjpeg-turbo straight from the picture's colour words,
// several times as fast as the fastest PNG, at a third of the size.
constexpr int kPhotoQuality = 92;
QByteArray EncodePhoto(const QImage& picture) {
    JpegEncoder encoder;
    // Empty bytes stand for failure, and a picture without bytes is left out of the document. The
    // encoder is local, so several photographs can be encoded at the same time.
    if (!encoder.Encode(OnWhite(picture), kPhotoQuality)) return {};
    return encoder.Bytes().toByteArray();
}

// Charts: flat colours, lines and text, at zlib's fastest level (Qt counts 0..100, 11 being
// level 1): a chart packs little better at the higher levels and takes several times as long.
QByteArray EncodePng(const QImage& picture) {
    if (picture.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(11);
    if (!writer.write(OnWhite(picture))) return {};
    return bytes;
}

}  // namespace

QString DocxDocument::InsertImagePicture(int position, const QImage& graphic,
                                         const QString& fileName, bool wanted,
                                         double micrometresPerPixel, const QByteArray& jpegFile) {
    // A JPEG file given by the caller is stored unchanged, and the image then only supplies the
    // pixel size. For a null image the file is ignored as well.
    const int index =
        AddPicture(graphic, graphic.isNull() ? QByteArray() : jpegFile, QStringLiteral("jpeg"));
    if (!graphic.isNull() && jpegFile.isEmpty()) EncodeBeside(index, EncodePhoto, graphic);
    const double usable = UsableWidthPt();
    // The alignment must be set before the line break: the break ends the picture's paragraph, and
    // the new one, where the caption can follow, takes over the centring.
    Current().alignment = Alignment::Centre;
    Insert(QStringLiteral("\n"));

    // Only the name without folders is shown: "dir/shot.jpg" gives "shot.jpg".
    QString caption = QFileInfo(fileName).fileName();
    // The position, counted from 1, chooses the picture that is sized and captioned. It is the one
    // just added when it equals the number of pictures so far.
    Picture* picture = PictureAt(position);
    const QSize pixels = picture ? picture->pixels : QSize();
    // A picture with nothing in it has no magnification to give.
    if (wanted && micrometresPerPixel != 0 && !pixels.isEmpty()) {
        // The size on paper and the magnification named in the caption come from the same call, so
        // they belong together. Changing the size afterwards would make the caption untrue.
        const MagnifiedPicture shown =
            MagnifyPicture(pixels.width(), pixels.height(), micrometresPerPixel, usable);
        if (picture) picture->size = shown.size;
        caption += QStringLiteral(" Увеличение x") + MagnificationText(shown.magnification);
    } else if (picture) {
        picture->size = FillWidth(pixels.width(), pixels.height(), usable).size;
    }
    // The caption is returned, not inserted. Its final line break ends the caption's paragraph
    // once the caller inserts the text.
    return caption + QStringLiteral("\n");
}

bool DocxDocument::InsertChartPicture(const QImage& chart, int position, int scalePercent) {
    const int index = AddPicture(chart, QByteArray(), QStringLiteral("png"));
    if (!chart.isNull()) EncodeBeside(index, EncodePng, chart);
    Picture* picture = PictureAt(position);
    if (picture) {
        // Percentages below 1 count as 1, so the picture never gets a zero or negative size from
        // them. At 50, a chart 200 pixels wide takes the room of 100.
        const double scale = std::max(scalePercent, 1) / 100.0;
        picture->size = {picture->pixels.width() * kPointsPerPixel * scale,
                         picture->pixels.height() * kPointsPerPixel * scale};
    }
    Current().alignment = Alignment::Centre;
    Insert(QStringLiteral("\n"));
    // False means that no picture has this position; the chart has been added all the same, at its
    // natural size.
    return picture != nullptr;
}

QByteArray DocxDocument::DocumentXml() const {
    // The writer skips pictures without bytes, so one still being encoded would be missing from
    // the text if this did not come first.
    SettlePictures();
    // About 1.7 KB a table row of five cells: room for the usual report at once.
    QByteArray bytes;
    bytes.reserve(256 * 1024);
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the first element, the prefixes end up on the root and serve the whole
    // document.
    xml.writeNamespace(kW, QStringLiteral("w"));
    xml.writeNamespace(kR, QStringLiteral("r"));
    xml.writeNamespace(kWp, QStringLiteral("wp"));
    xml.writeNamespace(kA, QStringLiteral("a"));
    xml.writeNamespace(kPic, QStringLiteral("pic"));
    xml.writeStartElement(kW, QStringLiteral("document"));
    xml.writeStartElement(kW, QStringLiteral("body"));
    BodyWriter body(xml);
    for (const Block& block : blocks_) {
        if (const Paragraph* p = std::get_if<Paragraph>(&block))
            body.Paragraph(*p, pictures_);
        else
            body.Table(std::get<Table>(block));
    }
    // The section's page size and margins must come last in the body, after all paragraphs and
    // tables.
    xml.writeStartElement(kW, QStringLiteral("sectPr"));
    xml.writeEmptyElement(kW, QStringLiteral("pgSz"));
    xml.writeAttribute(kW, QStringLiteral("w"), QString::number(Twips(kPageWidthPt)));
    xml.writeAttribute(kW, QStringLiteral("h"), QString::number(Twips(kPageHeightPt)));
    xml.writeEmptyElement(kW, QStringLiteral("pgMar"));
    xml.writeAttribute(kW, QStringLiteral("top"), QString::number(Twips(topPt_)));
    xml.writeAttribute(kW, QStringLiteral("right"), QString::number(Twips(rightPt_)));
    xml.writeAttribute(kW, QStringLiteral("bottom"), QString::number(Twips(bottomPt_)));
    xml.writeAttribute(kW, QStringLiteral("left"), QString::number(Twips(leftPt_)));
    xml.writeAttribute(kW, QStringLiteral("header"), QStringLiteral("708"));
    xml.writeAttribute(kW, QStringLiteral("footer"), QStringLiteral("708"));
    xml.writeAttribute(kW, QStringLiteral("gutter"), QStringLiteral("0"));
    xml.writeEndElement();  // sectPr
    xml.writeEndElement();  // body
    xml.writeEndElement();  // document
    xml.writeEndDocument();
    return bytes;
}

// Gathers the files of the package. Nothing here uses up the document's content, so more can be
// added and the parts built again.
std::vector<PackagePart> DocxDocument::Parts() const {
    SettlePictures();
    const QString relsType =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    std::vector<PackagePart> parts;
    // The last field is true for the XML parts and false for the pictures, whose formats are
    // already compressed.
    parts.push_back({QStringLiteral("[Content_Types].xml"), ContentTypesXml(), true});
    parts.push_back(
        {QStringLiteral("_rels/.rels"),
         RelationshipsXml({{QStringLiteral("rId1"), relsType + "officeDocument",
                            QStringLiteral("word/document.xml")},
                           {QStringLiteral("rId2"),
                            QStringLiteral("http://schemas.openxmlformats.org/package/"
                                           "2006/relationships/metadata/core-properties"),
                            QStringLiteral("docProps/core.xml")}}),
         true});
    parts.push_back({QStringLiteral("docProps/core.xml"), CoreXml(caption_), true});
    parts.push_back({QStringLiteral("word/document.xml"), DocumentXml(), true});
    parts.push_back({QStringLiteral("word/styles.xml"), StylesXml(), true});
    parts.push_back({QStringLiteral("word/settings.xml"), SettingsXml(), true});
    // These two ids are words and the pictures' ids end in numbers, so they cannot collide.
    std::vector<Relationship> wordRelationships = {
        {QStringLiteral("rIdStyles"), relsType + "styles", QStringLiteral("styles.xml")},
        {QStringLiteral("rIdSettings"), relsType + "settings", QStringLiteral("settings.xml")}};
    // Numbers follow the place in the list, not the count of files written. If the second of three
    // pictures has no bytes, the files are image1 and image3, matching the ids BodyWriter wrote.
    for (size_t i = 0; i < pictures_.size(); ++i) {
        const Picture& picture = pictures_[i];
        if (picture.bytes.isEmpty()) continue;
        const QString name =
            QStringLiteral("media/image%1.%2").arg(QString::number(i + 1), picture.extension);
        wordRelationships.push_back(
            {QStringLiteral("rIdImage") + QString::number(i + 1), relsType + "image", name});
        parts.push_back({QStringLiteral("word/") + name, picture.bytes, false});
    }
    // This part comes after the loop because the loop adds the picture links to it.
    parts.push_back({QStringLiteral("word/_rels/document.xml.rels"),
                     RelationshipsXml(wordRelationships), true});
    return parts;
}

// Builds all parts afresh on each call, so the package holds the document as it is now; waiting
// for unfinished pictures happens in here too.
std::optional<QByteArray> DocxDocument::Package(QString* error) const {
    return ZipParts(Parts(), error);
}

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <future>
#include <optional>
#include <variant>
#include <vector>

#include "magnification.h"

// A word-processor document built strictly top to bottom, like typing at the end of the document:
// an insertion point with a current font sits in the last paragraph, and every operation leaves it
// behind what it wrote. The document becomes an Office Open XML (DOCX) package with Package().
//
// Texts: "\n" (and "\r", "\r\n") ends a paragraph, a tab is a tab; other control characters have
// no place in a document and are dropped.
class DocxDocument {
  public:
    // Alignment codes of WriteParagraph and FormatSelection.
    enum AlignCode { AlignLeft = -1, AlignCentre = 0, AlignRight = 1 };

    struct Font {
        int sizePt = 12;
        bool bold = false;
        bool shadow = false;
        bool italic = false;
        bool operator==(const Font&) const = default;
    };

    // Paragraph alignments as the document stores them.
    enum class Alignment { Left, Centre, Right };

    struct Run {
        enum class Kind { Text, Tab, Picture };
        Kind kind = Kind::Text;
        QString text;
        Font font;
        int picture = -1;  // index into pictures for a picture run
    };
    struct Paragraph {
        Alignment alignment = Alignment::Left;
        std::vector<Run> runs;
        Font markFont;  // the font of its paragraph mark (the height of an empty paragraph)
        bool keepWithNext = false;  // stays on the page of the paragraph or table that follows
    };
    struct Table {
        std::vector<QStringList> rows;  // every row has the same number of cells
        std::vector<int> columnWidthsTwips;
    };
    using Block = std::variant<Paragraph, Table>;

    struct Picture {
        // The encoded picture; empty when there was nothing to show: the picture keeps its place.
        QByteArray bytes;
        QString extension;  // "png" or "jpeg", as the picture is stored in the package
        QSize pixels;
        PictureSizePt size;  // as shown in the document
    };

    // NewReportDocument: an empty A4 document with margins top 1.5, bottom 1.5, left 2.5, right
    // 1.0 cm, proofing off, no space before or after paragraphs, single line spacing. `caption` is
    // the document's title.
    explicit DocxDocument(const QString& caption);

    // Page margins in centimetres.
    void SetPageMargins(float topCm, float bottomCm, float leftCm, float rightCm);

    // The text at the insertion point in the font and paragraph alignment given.
    void WriteParagraph(const QString& text, int sizePt, bool bold, bool shadow, bool italic,
                        int align);
    // Sets the font of the insertion point and the alignment of its paragraph (any code other
    // than -1, 0, 1 leaves the alignment as it is).
    void FormatSelection(int sizePt, bool bold, bool shadow, bool italic, int align);
    // While on, the paragraph of the insertion point and every paragraph begun after it stay on
    // the page of what follows them (a heading with what it heads); off again from the paragraph
    // of the insertion point.
    void KeepWithNext(bool on);
    // Ends the current paragraph `count` times; nothing for count <= 0.
    void AddEmptyParagraphs(int count);
    // The grid (rows of cells, the fixed first row and column included) as table `position`:
    // first row and first column shaded grey and bold, the first row centred, the first column
    // left-aligned, other cells right-aligned, 12-point text; double outer left and right borders,
    // thin-thick top and thick-thin bottom borders, single inside lines, a double line under the
    // first row and right of the first column; as wide as the text area. The first row is
    // repeated at the top of every page the table runs onto, and no row is split. A tab in a cell
    // starts a further cell and a line break a further row, as the grid's text is cut into cells by
    // tabs and paragraph marks. An empty paragraph follows the table and the insertion point goes
    // behind it. False when `position` names no table (the table is still written).
    bool InsertGridTable(int position, const std::vector<QStringList>& grid);
    // The picture at the insertion point in a centred paragraph of its own, and its caption: the
    // file-name part of `fileName`, followed, when `wanted` and micrometres per pixel is not 0, by
    // " Увеличение x" and the standard magnification at which it fits the text width; otherwise
    // the picture fills the text width. The caption ends with "\n"; the caller writes it. A null
    // graphic keeps the picture's place in the count but shows nothing, and gets no magnification.
    // `jpegFile`, when not empty, is the JPEG file the graphic was decoded from: it goes into the
    // document as it stands; any other graphic is stored as a JPEG of high quality (a photograph
    // of the specimen), encoded here.
    QString InsertImagePicture(int position, const QImage& graphic, const QString& fileName,
                               bool wanted, double micrometresPerPixel,
                               const QByteArray& jpegFile = {});
    // A chart picture (already drawn on white, stored as PNG: sharp lines and text) at
    // `scalePercent` of its natural size, in a centred paragraph of its own.
    bool InsertChartPicture(const QImage& chart, int position, int scalePercent);

    // The DOCX package; nullopt with the reason when it cannot be built.
    std::optional<QByteArray> Package(QString* error = nullptr) const;
    // Its parts (the XML and the PNG pictures), as Package zips them.
    std::vector<struct PackagePart> Parts() const;

    // What was written, for tests: the blocks in document order and the pictures in order of
    // insertion (position - 1).
    const std::vector<Block>& Blocks() const { return blocks_; }
    const std::vector<Picture>& Pictures() const;
    int TableCount() const;
    Font CurrentFont() const { return font_; }
    // The text width: page width less the left and right margins, in points.
    double UsableWidthPt() const;

    static constexpr double kPageWidthPt = 595.3;  // A4
    static constexpr double kPageHeightPt = 841.9;

  private:
    Paragraph& Current();
    void Insert(const QString& text);
    void EndParagraph();
    int AddPicture(const QImage& image, QByteArray bytes, const QString& extension);
    Picture* PictureAt(int position);
    QByteArray DocumentXml() const;

    QString caption_;
    std::vector<Block> blocks_;  // the last block is always the paragraph of the insertion point
    // Photographs and charts are encoded on worker threads while the rest of the document is
    // written; their bytes join the picture when the pictures or the package are asked for.
    struct PendingPicture {
        size_t index;
        std::future<QByteArray> bytes;
    };
    void EncodeBeside(int index, QByteArray (*encode)(const QImage&), const QImage& picture);
    void SettlePictures() const;
    mutable std::vector<Picture> pictures_;
    mutable std::vector<PendingPicture> pending_;
    Font font_;
    bool keepWithNext_ = false;
    // Margins in points.
    double topPt_ = 0, bottomPt_ = 0, leftPt_ = 0, rightPt_ = 0;
};

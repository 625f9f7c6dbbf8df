#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include "docxdocument.h"
#include "docxpackage.h"
#include "unzip.h"

namespace {

QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(5);
    for (char& c : bytes) c = char(random.bounded(256));
    return bytes;
}

QByteArray Xml(int rows) {
    QByteArray xml;
    for (int r = 0; r < rows; ++r)
        xml += "<w:tr><w:tc><w:p><w:r><w:t>" + QByteArray::number(r * 37) +
               "</w:t></w:r></w:p></w:tc></w:tr>";
    return xml;
}

}  // namespace

// The package reads back, part by part, in a zip reader (libzip, which checks each part's
// CRC): compressed text, stored pictures, a name beyond ASCII, an empty part.
TEST(DocxPackage, EveryPartReadsBackInAnotherZipReader) {
    const std::vector<PackagePart> parts = {
        {QStringLiteral("word/document.xml"), Xml(40000), true},
        {QStringLiteral("word/media/image1.jpeg"), Noise(700000), false},
        {QStringLiteral("word/media/рисунок.png"), Noise(100), false},
        {QStringLiteral("word/empty.xml"), QByteArray(), true},
    };
    QString error;
    const std::optional<QByteArray> zip = ZipParts(parts, &error);
    ASSERT_TRUE(zip) << error.toStdString();
    const auto entries = Unzip(*zip);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), parts.size());
    for (const PackagePart& part : parts) {
        ASSERT_TRUE(entries->count(part.name)) << part.name.toStdString();
        EXPECT_EQ(entries->at(part.name), part.bytes) << part.name.toStdString();
    }
    EXPECT_LT(zip->size(), parts[0].bytes.size() / 4 + parts[1].bytes.size() + 2000)
        << "the text is compressed, the pictures stored";
}

// A chart's PNG reads back as the picture it was made of: opaque pictures of every 32-bit format
// as they stand, and one that is transparent anywhere (here only in its last row) put on white.
TEST(DocxPictures, AChartReadsBackAsThePictureOnWhite) {
    const auto chartPng = [](const QImage& chart) {
        DocxDocument doc(QStringLiteral("t"));
        doc.InsertChartPicture(chart, 1, 100);
        return doc.Pictures().at(0).bytes;
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                  QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        QImage picture(61, 33, format);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x * 4, y * 7, (x + y) % 256));
        QImage back;
        ASSERT_TRUE(back.loadFromData(chartPng(picture), "PNG"));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32));
    }
    QImage clear(20, 10, QImage::Format_ARGB32);
    clear.fill(QColor(10, 20, 30));
    for (int x = 0; x < 20; ++x) clear.setPixelColor(x, 9, QColor(0, 0, 0, x < 10 ? 0 : 128));
    QImage back;
    ASSERT_TRUE(back.loadFromData(chartPng(clear), "PNG"));
    EXPECT_EQ(back.pixelColor(5, 0), QColor(10, 20, 30));
    EXPECT_EQ(back.pixelColor(5, 9), QColor(Qt::white));
    EXPECT_NEAR(back.pixelColor(15, 9).red(), 127, 1);
}

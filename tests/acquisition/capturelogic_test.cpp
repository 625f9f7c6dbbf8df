/*
 * Tests the parts of frame capture that need no window or camera: the settings record, file names,
 * mark and crop geometry, the time-out, saving a frame, and the small file of mirror settings.
 * Most tests run a table of inputs through one function. The saving tests write real files into a
 * temporary folder and read them back, because size, format and pixels on disk are what matters.
 */
#include "capturelogic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <cmath>
#include <limits>

#include "binaryio.h"
#include "capsave.h"
#include "imagefiles.h"
#include "tempappfolder.h"

namespace {

// Builds the 40-byte settings record by hand, independently of the encoder under test. Integers
// take four bytes and flags one; bytes 26-27 and 33-35 are padding and stay zero. The -1 at offset
// 12 shows that positions are signed and that the decoder passes a negative one on.
QByteArray FullRecord() {
    QByteArray b(40, '\0');
    char* p = b.data();
    binio::PutI32(p + 0, 1);
    binio::PutI32(p + 4, 2);
    binio::PutI32(p + 8, 0);
    binio::PutI32(p + 12, -1);
    binio::PutI32(p + 16, 3);
    binio::PutI32(p + 20, 1);
    binio::PutU8(p + 24, 0);
    binio::PutU8(p + 25, 1);
    binio::PutI32(p + 28, 7);
    binio::PutU8(p + 32, 1);
    binio::PutI32(p + 36, 12);
    return b;
}

// Colour depends on the coordinates, so a frame that is shifted or cut in the wrong place differs
// from the expected one. Up to 256 pixels a side no two pixels are alike.
QImage Gradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

}  // namespace

TEST(CaptureSettings, RecordRoundTripsWithZeroPadding) {
    const QByteArray bytes = FullRecord();
    const CaptureWindowSettings s = DecodeCaptureSettings(bytes);
    EXPECT_EQ(s.devicePosition, 1);
    EXPECT_EQ(s.standardPosition, -1);
    EXPECT_EQ(s.viewPosition, 3);
    EXPECT_EQ(s.autoNumber, false);
    EXPECT_EQ(s.markShown, true);
    EXPECT_EQ(s.markDiameter, 7);
    EXPECT_EQ(s.crop, true);
    EXPECT_EQ(s.cropWidth, 12);
    EXPECT_EQ(EncodeCaptureSettings(s), bytes);
}

// A short file or an unsound flag byte: the fields wholly present and sound, nothing else.
TEST(CaptureSettings, ShortOrUnsoundRecordsGiveOnlyTheSoundFields) {
    struct Case {
        int length;
        int lastPresentOffset;  // offset of the last field that must be present; -1: none
    };
    // A field counts only when its last byte is there. With 31 bytes the integer at 28 lacks one
    // byte, so the flag at 25 is the last field present; with 39 the integer at 36 is still
    // incomplete.
    const Case cases[] = {{0, -1},  {3, -1},  {4, 0},   {24, 20},
                          {25, 24}, {31, 25}, {39, 32}, {40, 36}};
    for (const Case& c : cases) {
        const CaptureWindowSettings s = DecodeCaptureSettings(FullRecord().left(c.length));
        const std::pair<int, bool> present[] = {
            {0, s.devicePosition.has_value()}, {4, s.sizePosition.has_value()},
            {8, s.inputPosition.has_value()},  {12, s.standardPosition.has_value()},
            {16, s.viewPosition.has_value()},  {20, s.savePosition.has_value()},
            {24, s.autoNumber.has_value()},    {25, s.markShown.has_value()},
            {28, s.markDiameter.has_value()},  {32, s.crop.has_value()},
            {36, s.cropWidth.has_value()}};
        // The offsets rise through the record, so one comparison decides each field; -1 makes it
        // false for the whole list.
        for (auto [offset, has] : present)
            EXPECT_EQ(has, offset <= c.lastPresentOffset)
                << "length " << c.length << " offset " << offset;
    }
    QByteArray odd = FullRecord();
    // Only 0 and 1 are sound flag bytes. The crop width behind the two bad flags must still be
    // read.
    odd[25] = 2;
    odd[32] = char(0xFF);
    const CaptureWindowSettings s = DecodeCaptureSettings(odd);
    EXPECT_FALSE(s.markShown.has_value());
    EXPECT_FALSE(s.crop.has_value());
    EXPECT_EQ(s.cropWidth, 12);
}

TEST(CaptureNames, MakeCaptureFileName) {
    struct Case {
        QString path;
        int type, number;
        bool numbered;
        QString expected;
    };
    // Type 1 gives .bmp, type 2 .jpg, and the unknown type 5 no extension. Only the last suffix is
    // replaced, so "b.c.bmp" keeps its ".c", and the number goes in only when numbering is on.
    const Case cases[] = {
        {"D:/Probes/Кадр.jpg", 2, 7, true, "D:/Probes/Кадр7.jpg"},
        {"C:/x/probe.png", 1, 0, false, "C:/x/probe.bmp"},
        {"/a/b.bmp", 2, 0, false, "/a/b.jpg"},
        {"/a/b.c.bmp", 1, 12, true, "/a/b.c12.bmp"},
        {"/a/noext", 2, 3, true, "/a/noext3.jpg"},
        {"/a/b.jpg", 5, 1, true, "/a/b1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCaptureFileName(c.path, c.type, c.number, c.numbered), c.expected)
            << c.path.toStdString();
    EXPECT_EQ(CaptureWindowCaption("/img/Кадр.jpg"), QStringLiteral("Мастер съёмки [ /img/ ]"));
    EXPECT_EQ(CaptureBaseName("/img/Кадр.jpg"), QStringLiteral("Кадр"));
}

TEST(CaptureGeometry, ZoomsPensMarkAndBars) {
    const int pens[] = {1, 2, 4, 8};
    const float zooms[] = {100, 50, 25, 10};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(ZoomOfPosition(p), zooms[p]);
        EXPECT_EQ(MarkPenWidthOfPosition(p), pens[p]);
    }
    EXPECT_FALSE(ZoomOfPosition(-1));
    EXPECT_FALSE(ZoomOfPosition(4));
    // A 640 x 480 frame at 50 %: view 320 x 240, the 60-pixel mark centred on the frame.
    EXPECT_EQ(CentredMark({320, 240}, 50, MarkSizeOfSetting(10)), QRect(290, 210, 60, 60));
    EXPECT_EQ(CentredMark({64, 48}, 10, MarkSizeOfSetting(1)), QRect(317, 237, 6, 6));
    // The order is left, right, top, bottom, and the bars overlap in the corners. The right bar
    // starts at 640 - 2 = 638.
    const auto bars = CropBars({640, 480}, 2);
    EXPECT_EQ(bars[0], QRect(0, 0, 2, 480));
    EXPECT_EQ(bars[1], QRect(638, 0, 2, 480));
    EXPECT_EQ(bars[2], QRect(0, 0, 640, 2));
    EXPECT_EQ(bars[3], QRect(0, 478, 640, 2));
}

// Three frame periods of a slow camera, never less than the least time-out.
TEST(CaptureTimeout, ThreeFramePeriodsAndNeverLessThanTheLeast) {
    const struct {
        double periodMs;
        int timeoutMs;
    } cases[] = {
        {0, 2000},    {33.3, 2000}, {666.6, 2000},        {666.7, 2001},
        {1000, 3000}, {-5, 2000},   {std::nan(""), 2000}, {1e12, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureTimeoutMs(2000, c.periodMs), c.timeoutMs) << c.periodMs;
}

// Each test gets its own temporary folder, with Image made in advance because saving does not
// create a missing folder.
class SaveFrame : public ::testing::Test {
  protected:
    QString Path(const QString& name) { return folder.File("Image/" + name); }
    TempAppFolder folder;
    void SetUp() override { QDir().mkpath(folder.File("Image")); }
};

TEST_F(SaveFrame, CropAndScaleGiveTheSavedSize) {
    struct Case {
        bool crop;
        float scale;
        QSize expected;
    };
    // Cropping comes before scaling and takes the bar width plus one pixel from each side: 640 - 2
    // x 3 = 634, then 10 % of it is 63. Scaling first would leave 58.
    const Case cases[] = {{true, 100, {634, 474}},
                          {true, 10, {63, 47}},
                          {false, 50, {320, 240}},
                          {false, 25, {160, 120}},
                          {false, 100, {640, 480}}};
    for (const Case& c : cases) {
        FrameSaveRequest r;
        r.captureFilePath = Path("Кадр.bmp");
        r.captureFileType = 1;
        r.crop = c.crop;
        r.cropWidth = 2;
        r.autoNumber = false;
        r.saveScale = c.scale;
        int counter = 0;
        const FrameSaveResult result = SaveCapturedFrame(Gradient({640, 480}), r, counter);
        ASSERT_TRUE(result.written);
        EXPECT_EQ(result.path, Path("Кадр.bmp"));
        EXPECT_EQ(QImageReader(result.path).size(), c.expected) << c.scale;
        EXPECT_EQ(counter, 0);
    }
}

TEST_F(SaveFrame, FullScaleIsWrittenPixelForPixelAndCropStartsOnePastTheBars) {
    const QImage frame = Gradient({64, 48});
    FrameSaveRequest r;
    r.captureFilePath = Path("a.bmp");
    r.captureFileType = 1;
    r.autoNumber = false;
    int counter = 0;
    ASSERT_TRUE(SaveCapturedFrame(frame, r, counter).written);
    // BMP loses nothing, so the pixels can be compared exactly; the conversion only brings both
    // images to one format.
    EXPECT_EQ(LoadImageFile(Path("a.bmp")).convertToFormat(QImage::Format_RGB32), frame);
    r.crop = true;
    r.cropWidth = 3;
    ASSERT_TRUE(SaveCapturedFrame(frame, r, counter).written);
    const QImage cropped = LoadImageFile(Path("a.bmp"));
    // A bar of 3 cuts 4 pixels from each side: 64 - 8 = 56 and 48 - 8 = 40, and the first pixel
    // kept is (4, 4).
    EXPECT_EQ(cropped.size(), QSize(56, 40));
    EXPECT_EQ(cropped.pixel(0, 0), frame.pixel(4, 4));
}

TEST_F(SaveFrame, AutoNumberingSkipsExistingFiles) {
    // One-byte files are enough, since a number is skipped when its file exists, whatever is in
    // it. With 0 to 4 taken the frame gets 5, and the counter is left at the next number, 6.
    for (int i = 0; i < 5; ++i) folder.Write(QStringLiteral("Image/Кадр%1.jpg").arg(i), "x");
    FrameSaveRequest r;
    r.captureFilePath = Path("Кадр.jpg");
    int counter = 0;
    const FrameSaveResult result = SaveCapturedFrame(Gradient({40, 30}), r, counter);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.path, Path("Кадр5.jpg"));
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(QImageReader(result.path).format(), "jpeg");
}

TEST_F(SaveFrame, TooSmallForTheCropIsSavedUncroppedAndAFailedWriteKeepsTheCounter) {
    FrameSaveRequest r;
    r.captureFilePath = Path("tiny.bmp");
    r.captureFileType = 1;
    r.crop = true;
    r.cropWidth = 2;
    int counter = 3;
    // Six pixels less 2 x 3 leaves no width, so the frame is saved whole instead of failing.
    FrameSaveResult result = SaveCapturedFrame(Gradient({6, 40}), r, counter);
    EXPECT_TRUE(result.cropSkipped);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.savedSize, QSize(6, 40));
    EXPECT_EQ(counter, 4);

    r.captureFilePath = folder.File("Нет такой папки/k.jpg");
    r.crop = false;
    result = SaveCapturedFrame(Gradient({40, 30}), r, counter);
    EXPECT_FALSE(result.written);
    // The counter goes up only after a successful write, so 4 stays free for the next attempt. The
    // type is still 1, which turns the .jpg into .bmp.
    EXPECT_EQ(result.path, folder.File("Нет такой папки/k4.bmp"));
    EXPECT_EQ(counter, 4);
}

TEST(CapSaveFile, MirrorBytesOnlyAndShortFilesFillWhatTheyHave) {
    TempAppFolder folder;
    QDir().mkpath(folder.File("Config"));
    CapSave save(folder.File("Config/Capture.stp"));
    save.SetFlipVert(true);
    ASSERT_TRUE(save.Write());
    QByteArray expected(1288, '\0');
    expected[0] = 1;
    EXPECT_EQ(folder.Read("Config/Capture.stp"), expected);

    // The length is given because the text starts with a zero byte, which would otherwise end it.
    folder.Write("Config/Capture.stp", QByteArray("\x00\x01", 2));
    CapSave other(folder.File("Config/Capture.stp"));
    // Set beforehand so that the check below shows Read() replacing the value with the file's
    // zero.
    other.SetFlipVert(true);
    ASSERT_TRUE(other.Read());
    EXPECT_FALSE(other.FlipVert());
    EXPECT_TRUE(other.FlipHor());
    folder.Write("Config/Capture.stp", QByteArray(1, '\x01'));
    ASSERT_TRUE(other.Read());
    EXPECT_TRUE(other.FlipVert());
    // It was true after the previous read, so a file that stops before this byte resets the flag
    // to false.
    EXPECT_FALSE(other.FlipHor());
    CapSave missing(folder.File("Config/none.stp"));
    EXPECT_FALSE(missing.Read());
}

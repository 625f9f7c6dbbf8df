// What the measuring page hands to a report of the picture it shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include "imagecanvas.h"
#include "mainformfixture.h"
#include "reportsources.h"

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QImage Grey(int shade) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(shade, shade, shade));
    return image;
}

}  // namespace

// A JPEG shown as its file holds it goes into the report as that file; anything drawn over the
// picture (the ruler, marks), a file changed on disk or a picture of another format makes the
// report encode what is shown instead.
TEST(ReportImages, AJpegShownUnchangedIsHandedOverAsItsFile) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    const QString jpeg = f.folder.File("Image/шлиф.jpg");
    ASSERT_TRUE(Grey(128).save(jpeg, "JPEG", 90));
    // The scale ruler is drawn into the picture by default.
    form.AddImageFile(jpeg);
    ReportImages images = form.MeasurePage->ImagesForReport();
    ASSERT_FALSE(images.shown.isNull());
    EXPECT_TRUE(images.shownJpeg.isEmpty());
    form.MeasurePage->NoRulerItem->trigger();
    EXPECT_EQ(form.MeasurePage->ImagesForReport().shownJpeg, FileBytes(jpeg));
    form.MeasurePage->CrossItem->trigger();
    EXPECT_TRUE(form.MeasurePage->ImagesForReport().shownJpeg.isEmpty());
    form.MeasurePage->NoRulerItem->trigger();
    EXPECT_EQ(form.MeasurePage->ImagesForReport().shownJpeg, FileBytes(jpeg));

    // A line measured on it leaves its marks.
    QTest::mouseClick(form.MainToolBar->LineButton, Qt::LeftButton);
    QTest::mousePress(form.Image, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(form.Image, QPoint(150, 120));
    QTest::mouseRelease(form.Image, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_TRUE(form.MeasurePage->ImagesForReport().shownJpeg.isEmpty());

    // Shown again, then the file is replaced by another picture of the same size.
    form.ShowImageFile(jpeg);
    EXPECT_FALSE(form.MeasurePage->ImagesForReport().shownJpeg.isEmpty());
    QTest::qWait(50);  // a modification time of its own
    ASSERT_TRUE(Grey(60).save(jpeg, "JPEG", 90));
    EXPECT_TRUE(form.MeasurePage->ImagesForReport().shownJpeg.isEmpty());

    const QString bmp = f.folder.File("Image/шлиф.bmp");
    ASSERT_TRUE(Grey(128).save(bmp, "BMP"));
    form.AddImageFile(bmp);
    images = form.MeasurePage->ImagesForReport();
    EXPECT_FALSE(images.shown.isNull());
    EXPECT_TRUE(images.shownJpeg.isEmpty());
}

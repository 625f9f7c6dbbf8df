#include "imagefiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Large microscope images (8000 x 6000 and more) exceed Qt's default reader limit.
constexpr int kImageAllocationLimitMb = 2048;

int SuffixStart(const QString& path) {
    const int slash = static_cast<int>(std::max(path.lastIndexOf(QLatin1Char('/')),
                                                path.lastIndexOf(QLatin1Char('\\'))));
    const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? dot : -1;
}

QString Suffix(const QString& path) {
    const int dot = SuffixStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

}  // namespace

ImageFileKind ImageKindOfPath(const QString& path) {
    const QString suffix = Suffix(path).toLower();
    if (suffix == QLatin1String(".bmp")) return ImageFileKind::Bitmap;
    if (suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg")) return ImageFileKind::Jpeg;
    return ImageFileKind::Other;
}

QImage LoadImageFile(const QString& path) {
    QImage image;
    LoadImageFileInto(path, image);
    return image;
}

bool LoadImageFileInto(const QString& path, QImage& image) {
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    ImageFileKind kind = ImageKindOfPath(path);
    if (kind == ImageFileKind::Bitmap) reader.setFormat("bmp");
    if (kind == ImageFileKind::Jpeg) reader.setFormat("jpeg");
    if (kind == ImageFileKind::Other) {
        const QByteArray detected = QImageReader::imageFormat(path);
        if (detected == "bmp") kind = ImageFileKind::Bitmap;
        if (detected == "jpeg") kind = ImageFileKind::Jpeg;
        if (kind == ImageFileKind::Other) {
            image = QImage();
            return false;
        }
        reader.setFormat(detected);
    }
    if (!reader.read(&image)) {
        image = QImage();
        return false;
    }
    if (kind == ImageFileKind::Jpeg && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool SaveImageFileQuality(const QImage& image, const QString& path, int quality) {
    const ImageFileKind kind = ImageKindOfPath(path);
    if (kind == ImageFileKind::Other || image.isNull()) return false;
    QImageWriter writer(path, kind == ImageFileKind::Bitmap ? "bmp" : "jpeg");
    if (kind == ImageFileKind::Jpeg) writer.setQuality(quality);
    return writer.write(image);
}

bool SaveImageFile(const QImage& image, const QString& path) {
    return SaveImageFileQuality(image, path, 90);
}

QString OpenPictureFilter() {
    return QStringLiteral(
        "All (*.bmp;*.jpg; *.jpeg)|*.bmp;*.jpg; *.jpeg|Bitmaps (*.bmp)|*.bmp|JPEG Image (*.jpg; "
        "*.jpeg)|*.jpg;*.jpeg");
}

QString MakeScanFileName(const QString& path, int type, int number, bool numbered) {
    const int dot = SuffixStart(path);
    QString stem = dot < 0 ? path : path.left(dot);
    QString extension = dot < 0 ? QString() : path.mid(dot);
    switch (type) {
        case 1: extension = QStringLiteral(".bmp"); break;
        case 2: extension = QStringLiteral(".jpg"); break;
        case 3: extension = QStringLiteral(".jpeg"); break;
        default: break;
    }
    if (numbered) stem += QString::number(number);
    return stem + extension;
}

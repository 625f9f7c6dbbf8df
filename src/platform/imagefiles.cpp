#include "imagefiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cstdlib>

#include "binaryio.h"

namespace {

// Large microscope images (8000 x 6000 and more) exceed Qt's default reader limit.
constexpr int kImageAllocationLimitMb = 2048;

int SuffixStart(const QString& path) {
    const int slash = static_cast<int>(
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? dot : -1;
}

QString Suffix(const QString& path) {
    const int dot = SuffixStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

// Whether a BMP file holds less pixel data than its header claims. Such a file would decode as a
// picture of the claimed size filled with black, at the memory cost of that size.
bool BitmapDataShort(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = file.read(54);
    if (h.size() < 26 || !h.startsWith("BM")) return false;
    const char* p = h.constData();
    const qint64 offset = binio::GetU32(p + 10);
    const uint32_t headerSize = binio::GetU32(p + 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    uint32_t compression = 0;
    if (headerSize == 12) {
        width = uint8_t(p[18]) | uint8_t(p[19]) << 8;
        height = uint8_t(p[20]) | uint8_t(p[21]) << 8;
        bits = uint8_t(p[24]) | uint8_t(p[25]) << 8;
    } else {
        if (h.size() < 34) return false;
        width = binio::GetI32(p + 18);
        height = binio::GetI32(p + 22);
        bits = uint8_t(p[28]) | uint8_t(p[29]) << 8;
        compression = binio::GetU32(p + 30);
    }
    // Run-length and embedded JPEG/PNG data have no fixed size: the decoder checks those.
    if (compression != 0 && compression != 3) return false;
    if (width <= 0 || bits <= 0 || bits > 32) return false;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const qint64 rows = height < 0 ? -height : height;
    // offset + stride * rows > size, without the product (up to 2^64) overflowing.
    const qint64 available = file.size() - offset;
    if (available < 0) return true;
    return rows > 0 && stride > available / rows;
}

// Whether a picture claims more pixels than its file can hold. A JPEG codes every 8 x 8 block of
// every component with at least one bit, so 512 pixels per byte of file is the most a sound one
// reaches; a header past that would have the decoder allocate and fill a picture of the claimed
// size from a few bytes. Compressed bitmaps are held to the same bound.
bool DeclaredSizeImplausible(QImageReader& reader, qint64 fileSize) {
    constexpr qint64 kMostPixelsPerByte = 512;
    // A top-down bitmap's height is negative here.
    const QSize size = reader.size();
    return std::abs(qint64(size.width())) * std::abs(qint64(size.height())) >
           kMostPixelsPerByte * fileSize;
}

}  // namespace

ImageFileKind ImageKindOfPath(const QString& path) {
    const QString suffix = Suffix(path).toLower();
    if (suffix == QLatin1String(".bmp")) return ImageFileKind::Bitmap;
    if (suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg"))
        return ImageFileKind::Jpeg;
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
    if ((kind == ImageFileKind::Bitmap && BitmapDataShort(path)) ||
        DeclaredSizeImplausible(reader, QFileInfo(path).size())) {
        image = QImage();
        return false;
    }
    if (!reader.read(&image)) {
        image = QImage();
        return false;
    }
    if (kind == ImageFileKind::Jpeg && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

FileStatus SaveImageFileQuality(const QImage& image, const QString& path, int quality) {
    const ImageFileKind kind = ImageKindOfPath(path);
    if (kind == ImageFileKind::Other || image.isNull())
        return FileStatus::Failure(QStringLiteral("Неподдерживаемый формат изображения"));
    // Encoded in memory first, so that the file is written and replaced as a whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind == ImageFileKind::Bitmap ? "bmp" : "jpeg");
    if (kind == ImageFileKind::Jpeg) writer.setQuality(quality);
    if (!writer.write(image))
        return FileStatus::Failure(QStringLiteral("Не удалось преобразовать изображение"));
    return WriteWholeFile(path, buffer.data());
}

FileStatus SaveImageFile(const QImage& image, const QString& path) {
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
        case 1:
            extension = QStringLiteral(".bmp");
            break;
        case 2:
            extension = QStringLiteral(".jpg");
            break;
        case 3:
            extension = QStringLiteral(".jpeg");
            break;
        default:
            break;
    }
    if (numbered) stem += QString::number(number);
    return stem + extension;
}

#pragma once

#include <QImage>
#include <QString>

#include "filestore.h"

// Image files by extension: ".bmp" and ".jpg"/".jpeg", in any letter case.
enum class ImageFileKind { Other, Bitmap, Jpeg };
ImageFileKind ImageKindOfPath(const QString& path);

// A bitmap keeps its own pixel format; a JPEG becomes 24-bit colour (held as 32-bit RGB words).
// Another extension is decoded by content when the file is a BMP or JPEG after all.
// A null image when the file is missing or cannot be decoded.
QImage LoadImageFile(const QString& path);
// The same into an image the caller keeps: a buffer of the right size and format is reused.
// On failure the target is left null.
bool LoadImageFileInto(const QString& path, QImage& target);

// Writes a BMP or a JPEG (quality 90) by the extension; another extension writes nothing and
// returns false.
FileStatus SaveImageFile(const QImage& image, const QString& path);
FileStatus SaveImageFileQuality(const QImage& image, const QString& path, int quality);

// The filter of every open-picture dialog.
QString OpenPictureFilter();

// The name of an acquired image: type 1 ".bmp", 2 ".jpg", 3 ".jpeg", otherwise the path's own
// extension; when numbered, the number's digits are appended to the base name.
QString MakeScanFileName(const QString& path, int type, int number, bool numbered);

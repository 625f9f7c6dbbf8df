#pragma once

// Helpers shared by the fuzz targets: the input as a QByteArray, a few leading bytes taken as
// choices, and a scratch file for readers that only take a path.

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Takes the first byte of the input as a choice (0 when the input is empty).
inline uint8_t TakeByte(const uint8_t*& data, size_t& size) {
    if (size == 0) return 0;
    const uint8_t b = *data;
    ++data;
    --size;
    return b;
}

// A file of this process under the temporary folder, named with the given suffix.
inline QString ScratchPath(const QString& suffix) {
    return QDir::temp().filePath(QStringLiteral("hardness-fuzz-%1%2").arg(getpid()).arg(suffix));
}

inline bool WriteScratch(const QString& path, const QByteArray& bytes) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f) ==
                    static_cast<size_t>(bytes.size());
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz

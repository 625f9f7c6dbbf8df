#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Whole-file access for the small binary configuration and data files.

// Reads at most maxBytes from the start of the file; nullopt when it does not exist or cannot be read.
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes);

// Creates or replaces the file with exactly these bytes. The old content survives a failed write
// where the folder allows a temporary file beside it.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

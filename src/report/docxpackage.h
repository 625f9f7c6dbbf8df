#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// One part of an Office Open XML package: its name inside the zip and its bytes.
struct PackagePart {
    QString name;
    QByteArray bytes;
    bool compress = true;  // false for parts that are compressed already (JPEG, PNG)
};

// The zip of the parts, in their order, built in memory with libzip: the parts to compress
// deflated at zlib's default level, the others stored; nullopt (and the reason in `error`) when
// libzip fails.
std::optional<QByteArray> ZipParts(const std::vector<PackagePart>& parts, QString* error = nullptr);

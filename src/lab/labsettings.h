#pragma once

#include <QString>

#include "filestore.h"

// "Лабораторная база": where the station's measurements go, kept in "Config/Laboratory.txt" as
// "key=value" lines: "connection", libpq's connection string or "service=<name>" (empty: no
// laboratory database), and "station", the station's name (empty: the host name). No password is
// ever kept here: libpq takes it from ~/.pgpass, the service file or the environment.
struct LabSettings {
    QString connection;
    QString station;

    bool Enabled() const { return !connection.trimmed().isEmpty(); }
    bool operator==(const LabSettings&) const = default;
};

QString LabSettingsName();  // "Config/Laboratory.txt"

// The station's name: the settings' or, when empty, the host name.
QString StationName(const LabSettings& settings);

// A connection string with any password in it taken out, as it may be shown or kept.
QString WithoutPassword(const QString& connection);

LabSettings ReadLabSettings(const QString& appFolder, FileStatus* status = nullptr);
FileStatus WriteLabSettings(const QString& appFolder, const LabSettings& settings);

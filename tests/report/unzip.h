#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

// The entries of a zip held in memory, by name; nullopt when it is not a readable zip.
std::optional<std::map<QString, QByteArray>> Unzip(const QByteArray& zip);

// The text of every w:t of a WordprocessingML part, paragraph by paragraph ("\n" between them);
// empty with `error` set when the XML does not parse.
QString BodyText(const QByteArray& documentXml, QString* error = nullptr);

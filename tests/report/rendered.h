#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Converts a DOCX file to PDF with LibreOffice Writer (headless, with a profile of its own in
// `workFolder`); the PDF's path, or nullopt with `error` set. Needs `soffice` on the PATH.
std::optional<QString> ConvertToPdf(const QString& docx, const QString& workFolder, QString* error);
// The PDF's text (pdftotext, layout kept).
QString PdfText(const QString& pdf);
// The pictures of the PDF (pdfimages -list), masks not counted.
int PdfImageCount(const QString& pdf);
bool HaveWordProcessor();
// Whether `needles` occur in `text` in this order; the first missing or misplaced one otherwise.
std::optional<QString> FirstOutOfOrder(const QString& text, const QStringList& needles);

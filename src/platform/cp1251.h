#pragma once

#include <QByteArray>
#include <QString>

// Windows Cyrillic code page 1251, used for names stored inside binary files.

QString DecodeCp1251(const QByteArray& bytes);

// Characters the code page lacks become '?'.
QByteArray EncodeCp1251(const QString& text);

// Reads a zero-terminated name from a fixed field of fieldSize bytes.
QString ReadCp1251Field(const char* field, int fieldSize);

// Writes the name into a fixed field, zero-filled, cut at a character boundary so that at least
// one terminating zero remains (at most fieldSize - 1 bytes of text).
void WriteCp1251Field(char* field, int fieldSize, const QString& text);

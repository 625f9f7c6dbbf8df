// cvhgen TABLE.csv "SCALE NAME" OUTPUT.cvh
// Writes one 852-byte conversion table from its text form (see ParseConversionCsv).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

#include "conversiontable.h"
#include "cp1251.h"
#include "filestore.h"

namespace {

// Returns the exit status, so main can report and leave in one statement.
int Fail(const QString& text) {
    std::fprintf(stderr, "cvhgen: %s\n", text.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail(QStringLiteral("usage: cvhgen TABLE.csv \"SCALE NAME\" OUTPUT.cvh"));
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString scale = QString::fromUtf8(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    // The encoded name is decoded again and compared, so a name the code page cannot hold is
    // refused instead of being stored altered. The >= test keeps one byte of the name field free.
    const QByteArray encoded = EncodeCp1251(scale);
    if (scale.isEmpty() || encoded.size() >= ConversionTable::kNameSize ||
        DecodeCp1251(encoded) != scale)
        return Fail(
            QStringLiteral("the scale name \"%1\" must be 1 to %2 characters of Windows-1251")
                .arg(scale)
                .arg(ConversionTable::kNameSize - 1));

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) return Fail(input + ": " + file.errorString());
    QString error;
    std::optional<ConversionTable> table = ParseConversionCsv(file.readAll(), &error);
    if (!table) return Fail(input + ": " + error);
    table->name = scale;
    // Comes last, so a bad name or table leaves an existing output file untouched.
    if (!WriteWholeFile(output, EncodeConversionTable(*table)))
        return Fail(output + ": cannot be written");
    return 0;
}

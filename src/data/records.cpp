/*
 * Packs measurement records into byte blocks of fixed size and gives each method its record size
 * and file names. The offsets written here must equal those the Decode functions in the header
 * read, because the bytes carry no description of their layout. A change to either side also
 * changes how records already stored are read.
 */
#include "records.h"

#include "binaryio.h"
#include "toolmode.h"

using namespace binio;

bool IndenterOfToolMode(int toolMode, IndenterKind& kind) {
    if (toolMode < kToolQuadratic || toolMode > kToolBrinell) return false;
    // The cast relies on the enum's values being the tool modes: mode 3 becomes Rhombic. When the
    // mode is refused, `kind` keeps its old value.
    kind = static_cast<IndenterKind>(toolMode);
    return true;
}

QByteArray Encode(const QuadraticRecord& r) {
    // Filled with zeros first, so that bytes no field covers, here the first four, are written as
    // zero.
    QByteArray b(QuadraticRecord::kSize, '\0');
    char* p = b.data();
    PutF32(p + 4, r.d1);
    PutF32(p + 8, r.d2);
    PutF32(p + 12, r.dm);
    PutF32(p + 16, r.area);
    PutF32(p + 20, r.perimeter);
    PutF32(p + 24, r.hardness);
    for (int i = 0; i < 4; ++i) {
        // x takes bytes 28 to 43 and y 44 to 59, so y[3], at 56, ends exactly at the 60-byte size.
        PutI32(p + 28 + 4 * i, r.x[i]);
        PutI32(p + 44 + 4 * i, r.y[i]);
    }
    return b;
}

QByteArray Encode(const TriangularRecord& r) {
    QByteArray b(TriangularRecord::kSize, '\0');
    char* p = b.data();
    PutF32(p + 4, r.h1);
    PutF32(p + 8, r.h2);
    PutF32(p + 12, r.h3);
    PutF32(p + 16, r.hm);
    PutF32(p + 20, r.hardness);
    for (int i = 0; i < 3; ++i) {
        PutI32(p + 24 + 4 * i, r.x[i]);
        PutI32(p + 36 + 4 * i, r.y[i]);
    }
    return b;
}

QByteArray Encode(const LengthRecord& r) {
    // The two fields end at byte 12; the remaining 16 stay zero.
    QByteArray b(LengthRecord::kSize, '\0');
    PutF32(b.data() + 4, r.length);
    PutF32(b.data() + 8, r.hardness);
    return b;
}

QByteArray Encode(const BrinellRecord& r) {
    QByteArray b(BrinellRecord::kSize, '\0');
    char* p = b.data();
    PutF32(p + 4, r.diameterMm);
    PutF32(p + 8, r.hardness);
    PutI32(p + 12, r.cx);
    PutI32(p + 16, r.cy);
    return b;
}

int RecordSize(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic:
            return QuadraticRecord::kSize;
        case IndenterKind::Triangular:
            return TriangularRecord::kSize;
        case IndenterKind::Rhombic:
        case IndenterKind::BiCylindric:
            return LengthRecord::kSize;
        case IndenterKind::Brinell:
            return BrinellRecord::kSize;
    }
    // Reached only by a value outside the enum; 1 instead of 0 keeps a division by the record size
    // defined.
    return 1;
}

namespace {

QString BaseName(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic:
            return QStringLiteral("Quadratic");
        case IndenterKind::Triangular:
            return QStringLiteral("Triangular");
        case IndenterKind::Rhombic:
            return QStringLiteral("Rhombic");
        case IndenterKind::BiCylindric:
            return QStringLiteral("BiCylindric");
        case IndenterKind::Brinell:
            return QStringLiteral("Brinell");
    }
    return {};
}

}  // namespace

QString DatabaseName(IndenterKind kind) {
    return QStringLiteral("Data/") + BaseName(kind) + ".dat";
}
QString TemporaryName(IndenterKind kind) {
    return QStringLiteral("Temp/") + BaseName(kind) + ".tmp";
}

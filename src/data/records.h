#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "binaryio.h"

// The five indentation methods; the values are the tool modes that select them.
enum class IndenterKind {
    Quadratic = 1,
    Triangular = 2,
    Rhombic = 3,
    BiCylindric = 4,
    Brinell = 5
};

// Tool mode 1..5 to its method; nullopt-like: false when the mode selects no method.
bool IndenterOfToolMode(int toolMode, IndenterKind& kind);

// Square-based pyramid (Vickers HV), 60 bytes.
struct QuadraticRecord {
    static constexpr int kSize = 60;
    float d1 = 0, d2 = 0, dm = 0;     // diagonals, µm: longer, shorter, mean
    float area = 0, perimeter = 0;    // of the outline, pixel² and pixels
    float hardness = 0;               // HV
    std::array<int32_t, 4> x{}, y{};  // vertices in outline order, pixels
};

// Trihedral pyramid with an equilateral base, 48 bytes.
struct TriangularRecord {
    static constexpr int kSize = 48;
    float h1 = 0, h2 = 0, h3 = 0, hm = 0;  // altitudes and their mean, µm
    float hardness = 0;
    std::array<int32_t, 3> x{}, y{};  // vertices in click order, pixels
};

// Rhombic pyramid and bicylindrical tip share one layout, 28 bytes.
struct LengthRecord {
    static constexpr int kSize = 28;
    float length = 0;  // µm
    float hardness = 0;
};
using RhombicRecord = LengthRecord;
using BiCylindricRecord = LengthRecord;

// Brinell ball, 20 bytes.
struct BrinellRecord {
    static constexpr int kSize = 20;
    float diameterMm = 0;    // imprint diameter, mm
    float hardness = 0;      // HB
    int32_t cx = 0, cy = 0;  // circle centre, pixels
};

static_assert(QuadraticRecord::kSize == 60 && TriangularRecord::kSize == 48 &&
              LengthRecord::kSize == 28 && BrinellRecord::kSize == 20);

// Little-endian encoding; reserved bytes are written as zero and ignored on reading.
// The pointer must hold the record's kSize bytes.
// Inline, so that a reader of one field loads only that field.
inline QuadraticRecord DecodeQuadratic(const char* p) {
    QuadraticRecord r;
    r.d1 = binio::GetF32(p + 4);
    r.d2 = binio::GetF32(p + 8);
    r.dm = binio::GetF32(p + 12);
    r.area = binio::GetF32(p + 16);
    r.perimeter = binio::GetF32(p + 20);
    r.hardness = binio::GetF32(p + 24);
    for (int i = 0; i < 4; ++i) {
        r.x[i] = binio::GetI32(p + 28 + 4 * i);
        r.y[i] = binio::GetI32(p + 44 + 4 * i);
    }
    return r;
}

inline TriangularRecord DecodeTriangular(const char* p) {
    TriangularRecord r;
    r.h1 = binio::GetF32(p + 4);
    r.h2 = binio::GetF32(p + 8);
    r.h3 = binio::GetF32(p + 12);
    r.hm = binio::GetF32(p + 16);
    r.hardness = binio::GetF32(p + 20);
    for (int i = 0; i < 3; ++i) {
        r.x[i] = binio::GetI32(p + 24 + 4 * i);
        r.y[i] = binio::GetI32(p + 36 + 4 * i);
    }
    return r;
}

inline LengthRecord DecodeLength(const char* p) {
    return {binio::GetF32(p + 4), binio::GetF32(p + 8)};
}

inline BrinellRecord DecodeBrinell(const char* p) {
    return {binio::GetF32(p + 4), binio::GetF32(p + 8), binio::GetI32(p + 12),
            binio::GetI32(p + 16)};
}
QByteArray Encode(const QuadraticRecord& r);
QByteArray Encode(const TriangularRecord& r);
QByteArray Encode(const LengthRecord& r);
QByteArray Encode(const BrinellRecord& r);

int RecordSize(IndenterKind kind);
// "Data/Quadratic.dat" and "Temp/Quadratic.tmp", relative to AppFolder.
QString DatabaseName(IndenterKind kind);
QString TemporaryName(IndenterKind kind);

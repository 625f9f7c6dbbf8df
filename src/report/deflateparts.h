#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

// zlib's deflate on every core: the input is cut into pieces compressed at once, each ended on a
// byte boundary (a sync flush) and the last one finished, so that their concatenation is one raw
// deflate stream any inflater reads (as pigz does). Each piece starts without the window of the
// one before, which costs a little of the ratio on pieces of many kilobytes. Checksums of the
// whole input are found piece by piece beside it and combined.
struct Deflated {
    QByteArray data;  // raw deflate, without a zlib or gzip wrapper
    uint32_t crc32 = 0;
    uint32_t adler32 = 1;
};
enum class Checksum { Crc32, Adler32 };
// Pieces of at least `pieceBytes`; nullopt when zlib fails.
std::optional<Deflated> DeflateInPieces(QByteArrayView input, int level, Checksum checksum,
                                        qsizetype pieceBytes = 128 * 1024);

// The CRC-32 of the bytes, found piece by piece at once for long inputs.
uint32_t Crc32InPieces(QByteArrayView input);

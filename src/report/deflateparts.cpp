/*
 * Cuts the input into consecutive views, has ForEachPart checksum them (and compress them when
 * asked) at once, then joins the results in input order. Each part writes only to its own Piece,
 * and the vector is not resized while they run, so no lock is needed. The input is viewed, not
 * copied, and must stay alive and unchanged until the call returns.
 */
#include "deflateparts.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "parallel.h"

namespace {

constexpr qsizetype kChecksumPiece = 256 * 1024;

struct Piece {
    QByteArrayView input;
    QByteArray output;
    uLong check = 0;
    bool ok = false;
};

std::vector<Piece> Cut(QByteArrayView input, qsizetype pieceBytes) {
    const int count = PartsFor(input.size(), std::max<qsizetype>(pieceBytes, 1));
    std::vector<Piece> pieces(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Both ends come from the same rounded-down formula, so pieces neither overlap nor leave a
        // gap: 10 bytes in 3 pieces give 0..3, 3..6 and 6..10. Empty input gives one empty piece.
        const qsizetype from = input.size() * k / count, to = input.size() * (k + 1) / count;
        pieces[size_t(k)].input = input.sliced(from, to - from);
    }
    return pieces;
}

const Bytef* Bytes(QByteArrayView view) { return reinterpret_cast<const Bytef*>(view.data()); }

uLong Check(Checksum checksum, QByteArrayView bytes) {
    return checksum == Checksum::Crc32 ? crc32_z(0L, Bytes(bytes), size_t(bytes.size()))
                                       : adler32_z(1L, Bytes(bytes), size_t(bytes.size()));
}

// The checksum of the whole input from those of its pieces.
uint32_t Combined(Checksum checksum, const std::vector<Piece>& pieces) {
    // With a null buffer zlib returns the checksum of no bytes, 0 for CRC-32 and 1 for Adler-32,
    // the neutral start for combining.
    uLong check = checksum == Checksum::Crc32 ? crc32(0L, nullptr, 0) : adler32(0L, nullptr, 0);
    for (const Piece& piece : pieces) {
        const z_off_t length = z_off_t(piece.input.size());
        check = checksum == Checksum::Crc32 ? crc32_combine(check, piece.check, length)
                                            : adler32_combine(check, piece.check, length);
    }
    return uint32_t(check);
}

bool Compress(Piece& piece, int level, bool last) {
    z_stream stream{};
    // Negative window bits mean raw deflate: a header or trailer in each piece would break the
    // joined stream.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Room for the worst case and the flush's empty stored block.
    piece.output.resize(qsizetype(deflateBound(&stream, uLong(piece.input.size()))) + 16);
    stream.next_in = const_cast<Bytef*>(Bytes(piece.input));
    stream.avail_in = uInt(piece.input.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.output.data());
    stream.avail_out = uInt(piece.output.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Z_OK alone does not say that all the input was taken, so a flushed piece is also checked for
    // leftovers.
    const bool ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    piece.output.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok;
}

}  // namespace

std::optional<Deflated> DeflateInPieces(QByteArrayView input, int level, Checksum checksum,
                                        qsizetype pieceBytes) {
    // Inputs of 4 GB and more are not cut finer than zlib's counts allow.
    if (input.size() >= qsizetype(0xFFFFFFFFu)) return std::nullopt;
    std::vector<Piece> pieces = Cut(input, pieceBytes);
    ForEachPart(int(pieces.size()), [&](int k) {
        Piece& piece = pieces[size_t(k)];
        piece.ok = Compress(piece, level, size_t(k) + 1 == pieces.size());
        piece.check = Check(checksum, piece.input);
    });
    Deflated out;
    qsizetype size = 0;
    for (const Piece& piece : pieces) {
        // One failed piece would leave a hole in the stream, so the whole result is dropped.
        if (!piece.ok) return std::nullopt;
        size += piece.output.size();
    }
    out.data.reserve(size);
    for (const Piece& piece : pieces) out.data += piece.output;
    (checksum == Checksum::Crc32 ? out.crc32 : out.adler32) = Combined(checksum, pieces);
    // The checksum that was not asked for keeps its initial value.
    return out;
}

uint32_t Crc32InPieces(QByteArrayView input) {
    std::vector<Piece> pieces = Cut(input, kChecksumPiece);
    ForEachPart(int(pieces.size()), [&](int k) {
        Piece& piece = pieces[size_t(k)];
        piece.check = Check(Checksum::Crc32, piece.input);
    });
    return Combined(Checksum::Crc32, pieces);
}

/*
 * Builds a zip archive wholly in memory with libzip and returns its bytes. A memory source serves
 * as the archive's file: entries are registered on it one by one, closing the archive writes them
 * out, and the result is then read back from the same source. Every failure releases what exists
 * by then and returns nullopt with a reason.
 */
#include "docxpackage.h"

#include <zip.h>

namespace {

// zlib's default level, as a word processor packs its documents.
constexpr zip_uint32_t kDeflateLevel = 6;

QString ZipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

}  // namespace

std::optional<QByteArray> ZipParts(const std::vector<PackagePart>& parts, QString* error) {
    // A null `error` is allowed; the caller then learns only that there is no result.
    auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (!memory) {
        // The text is copied out first, because zip_error_fini may release the string it comes
        // from.
        const QString why = ZipErrorText(&zerror);
        zip_error_fini(&zerror);
        return fail(why);
    }
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &zerror);
    if (!archive) {
        const QString why = ZipErrorText(&zerror);
        zip_error_fini(&zerror);
        // The archive takes over the source only when opening succeeds, so here it is still ours
        // to free.
        zip_source_free(memory);
        return fail(why);
    }
    zip_error_fini(&zerror);
    // The memory source outlives the archive: its bytes are read back after zip_close.
    zip_source_keep(memory);

    for (const PackagePart& part : parts) {
        // The parts' bytes stay alive until zip_close, so libzip may read them in place.
        zip_source_t* source = zip_source_buffer(archive, part.bytes.constData(),
                                                 static_cast<zip_uint64_t>(part.bytes.size()), 0);
        const QByteArray name = part.name.toUtf8();
        // A name already in the archive makes this fail, as ZIP_FL_OVERWRITE is not given. The -1
        // for a source that could not be created leads to the same exit.
        const zip_int64_t index =
            source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            const QString why = QString::fromLocal8Bit(zip_strerror(archive));
            // A source belongs to the archive only once zip_file_add has accepted it.
            if (source) zip_source_free(source);
            zip_discard(archive);
            // zip_discard gives up the archive's hold on the memory source; this gives up the one
            // taken by zip_source_keep.
            zip_source_free(memory);
            return fail(why);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 part.compress ? kDeflateLevel : 0);
    }
    // The entries are compressed and written here, not when they are added. After a failed close
    // the archive is still open and has to be discarded.
    if (zip_close(archive) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(memory);
        return fail(why);
    }

    QByteArray bytes;
    if (zip_source_open(memory) != 0) {
        zip_source_free(memory);
        return fail(QStringLiteral("zip_source_open"));
    }
    zip_source_seek(memory, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(memory);
    zip_source_seek(memory, 0, SEEK_SET);
    if (size < 0) {
        zip_source_close(memory);
        zip_source_free(memory);
        return fail(QStringLiteral("zip_source_tell"));
    }
    bytes.resize(static_cast<qsizetype>(size));
    const zip_int64_t read = zip_source_read(memory, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(memory);
    zip_source_free(memory);
    if (read != size) return fail(QStringLiteral("zip_source_read"));
    return bytes;
}

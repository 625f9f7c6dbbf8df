/*
 * Copies a zip held in memory into a map of names to bytes with libzip, and pulls plain text out
 * of an XML part by streaming through its elements. The two functions share no state. An entry's
 * bytes from the first can be given straight to the second.
 */
#include "unzip.h"

#include <zip.h>

#include <QXmlStreamReader>

std::optional<std::map<QString, QByteArray>> Unzip(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // An opened archive owns its source; after a failed open it still belongs to the caller.
        if (source) zip_source_free(source);
        return std::nullopt;
    }
    std::map<QString, QByteArray> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            return std::nullopt;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) return std::nullopt;
        QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // A failed read gives -1, so this one test catches both errors and short reads; an empty
        // entry passes with 0.
        if (read != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
        entries[QString::fromUtf8(stat.name)] = data;
    }
    zip_discard(archive);
    return entries;
}

QString BodyText(const QByteArray& xml, QString* error) {
    QXmlStreamReader reader(xml);
    QString text;
    bool first = true;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"p" && !first) text += QLatin1Char('\n');
        // Cleared only after the newline test above, so paragraphs "a" and "b" give "a\nb" with no
        // leading newline.
        if (reader.isStartElement() && reader.name() == u"p") first = false;
        if (reader.isStartElement() && reader.name() == u"t") text += reader.readElementText();
        if (reader.isStartElement() && reader.name() == u"tab") text += QLatin1Char('\t');
    }
    if (reader.hasError()) {
        if (error) *error = reader.errorString();
        return {};
    }
    return text;
}

/*
 * Builds events for measurements, deletions and clearings, and converts them to and from a single
 * line of JSON. The three builders fill a LabEvent with a fresh key, the cleaned particulars and
 * values specific to the kind. EventLine writes the event through the local Write helpers, and
 * ParseEventLine reads it back through QJsonDocument. Both directions share the name lookups for
 * kinds and methods, so the spellings and the JSON keys have to stay in step between writer and
 * reader.
 */
#include "labevent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <charconv>

namespace {

// Entry i names IndenterKind(i + 1), and both lookups depend on this order. Changing a spelling
// makes lines already written with the old one fail in ParseEventLine.
constexpr const char* kMethodNames[] = {"Quadratic", "Triangular", "Rhombic", "BiCylindric",
                                        "Brinell"};

QJsonObject ParticularsObject(const TestParticulars& p) {
    return {{"specimen", p.specimen},
            {"material", p.material},
            {"customer", p.customer},
            {"operator", p.operatorName}};
}

// A missing key, or one that does not hold a string, yields an empty string rather than an error.
TestParticulars ParticularsOf(const QJsonObject& o) {
    return {o.value("specimen").toString(), o.value("material").toString(),
            o.value("customer").toString(), o.value("operator").toString()};
}

// JSON text written straight into one buffer: a queue line is made while a measurement is
// stored, and QJsonDocument's detour through its own tree costs more than the line.
void WriteString(QByteArray& out, QStringView text) {
    out += '"';
    // Escaping works on the UTF-8 bytes. Every byte of a multi-byte character is 0x80 or above, so
    // none can be mistaken for a quote, a backslash or a control character.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += "0123456789abcdef"[(c >> 4) & 0xf];
                    out += "0123456789abcdef"[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Declared ahead because WriteObject and WriteValue call each other for nested values.
void WriteValue(QByteArray& out, const QJsonValue& value);

void WriteObject(QByteArray& out, const QJsonObject& object) {
    out += '{';
    bool first = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!first) out += ',';
        first = false;
        WriteString(out, it.key());
        out += ':';
        WriteValue(out, it.value());
    }
    out += '}';
}

void WriteValue(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            out += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // JSON has no notation for NaN or infinity, so these are written as null.
            if (qIsFinite(d)) {
                // The shortest text that reads back as the same double.
                char text[32];
                const auto written = std::to_chars(text, text + sizeof(text), d);
                // to_chars adds no terminating zero, so the length comes from the returned
                // pointer. Its output does not depend on the locale, which keeps the decimal point
                // a dot.
                out.append(text, written.ptr - text);
            } else {
                out += "null";
            }
            break;
        }
        case QJsonValue::String:
            WriteString(out, value.toString());
            break;
        case QJsonValue::Array: {
            out += '[';
            const QJsonArray array = value.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                if (i) out += ',';
                WriteValue(out, array.at(i));
            }
            out += ']';
            break;
        }
        case QJsonValue::Object:
            WriteObject(out, value.toObject());
            break;
        default:
            out += "null";
    }
}

// The key goes out unescaped, so it must be plain text without quotes or backslashes. Each field
// ends with a comma; the caller must add another member or remove it.
void WriteField(QByteArray& out, const char* key, QStringView text) {
    out += '"';
    out += key;
    out += "\":";
    WriteString(out, text);
    out += ',';
}

}  // namespace

QString LabEventKindName(LabEvent::Kind kind) {
    switch (kind) {
        case LabEvent::Kind::Measurement:
            return QStringLiteral("measurement");
        case LabEvent::Kind::Deletion:
            return QStringLiteral("deletion");
        case LabEvent::Kind::Clearing:
            return QStringLiteral("clearing");
    }
    return {};
}

std::optional<LabEvent::Kind> LabEventKindOf(const QString& name) {
    // Searches through LabEventKindName, so each spelling exists in one place. A new kind must
    // also be added to this list, or its lines will not parse.
    for (LabEvent::Kind kind :
         {LabEvent::Kind::Measurement, LabEvent::Kind::Deletion, LabEvent::Kind::Clearing})
        if (LabEventKindName(kind) == name) return kind;
    return std::nullopt;
}

QString MethodName(IndenterKind kind) {
    const int i = int(kind) - 1;
    // A kind outside 1 to 5 gives an empty name, which MethodOf does not recognise.
    return i >= 0 && i < 5 ? QString::fromLatin1(kMethodNames[i]) : QString();
}

std::optional<IndenterKind> MethodOf(const QString& name) {
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kMethodNames[i])) return IndenterKind(i + 1);
    return std::nullopt;
}

// The UUID is new on each call, so two events of one station get different keys even within the
// same millisecond. The key must therefore be made once per event and kept with it.
QString NewEventKey(const QString& station) {
    return station + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Decodes one binary record into named values. No length is passed, so the caller must first make
// sure that RecordSize(kind) bytes are available at p; both callers here do.
QJsonObject RecordValues(IndenterKind kind, const char* p) {
    switch (kind) {
        case IndenterKind::Quadratic: {
            const QuadraticRecord r = DecodeQuadratic(p);
            return {{"d1", r.d1}, {"d2", r.d2}, {"dm", r.dm}, {"hardness", r.hardness}};
        }
        case IndenterKind::Triangular: {
            const TriangularRecord r = DecodeTriangular(p);
            return {
                {"h1", r.h1}, {"h2", r.h2}, {"h3", r.h3}, {"hm", r.hm}, {"hardness", r.hardness}};
        }
        case IndenterKind::Rhombic:
        // These two methods share one record layout, a length and a hardness.
        case IndenterKind::BiCylindric: {
            const LengthRecord r = DecodeLength(p);
            return {{"length", r.length}, {"hardness", r.hardness}};
        }
        case IndenterKind::Brinell: {
            const BrinellRecord r = DecodeBrinell(p);
            return {{"diameter_mm", r.diameterMm}, {"hardness", r.hardness}};
        }
    }
    return {};
}

LabEvent MeasurementEvent(const QString& station, IndenterKind kind, const QByteArray& record,
                          const JournalEntry& made) {
    LabEvent event;
    event.key = NewEventKey(station);
    event.station = station;
    event.kind = LabEvent::Kind::Measurement;
    event.method = kind;
    event.at = made.madeAt;
    event.particulars = CleanParticulars(made.particulars);
    // A record of the wrong size is not decoded: the event is still made, but with empty values
    // and no hardness.
    if (record.size() == RecordSize(kind)) {
        event.values = RecordValues(kind, record.constData());
        // The NaN default makes a missing hardness look like a non-finite one, and the check below
        // leaves the optional empty for both.
        const double hardness = event.values.value("hardness").toDouble(qQNaN());
        if (qIsFinite(hardness)) event.hardness = hardness;
    }
    event.journal = {{"load_kgf", made.loadKgf},
                     {"scale", made.scaleName},
                     {"um_per_pixel", made.umPerPixel},
                     {"image", made.imageFile},
                     {"tool", made.tool}};
    // The key is present only when a ball diameter was recorded, so its absence differs from a
    // diameter of 0.
    if (made.ballMm) event.journal.insert("ball_mm", *made.ballMm);
    return event;
}

LabEvent DeletionEvent(const QString& station, IndenterKind kind, int first, int last,
                       const QByteArray& deleted, const TestParticulars& particulars,
                       const QDateTime& at) {
    LabEvent event;
    event.key = NewEventKey(station);
    event.station = station;
    event.kind = LabEvent::Kind::Deletion;
    event.method = kind;
    event.at = at;
    event.particulars = CleanParticulars(particulars);
    QJsonArray records;
    const int size = RecordSize(kind);
    // Takes whole records only and ignores a shorter remainder: with a record size of 40, 100
    // bytes give two records. This at is a byte offset that hides the time parameter, which was
    // stored in the event above.
    for (qsizetype at = 0; at + size <= deleted.size(); at += size)
        records.append(RecordValues(kind, deleted.constData() + at));
    event.values = {{"first", first}, {"last", last}, {"records", records}};
    return event;
}

LabEvent ClearingEvent(const QString& station, IndenterKind kind, int records,
                       const TestParticulars& particulars, const QDateTime& at) {
    LabEvent event;
    event.key = NewEventKey(station);
    event.station = station;
    event.kind = LabEvent::Kind::Clearing;
    event.method = kind;
    event.at = at;
    event.particulars = CleanParticulars(particulars);
    // Here "records" is a number, whereas in a deletion it is the array of decoded records.
    event.values = {{"records", records}};
    return event;
}

// The result holds no raw line break, since WriteString escapes control characters and nothing
// else adds one. That lets events be stored one per line; the line break itself is left to the
// caller.
QByteArray EventLine(const LabEvent& e) {
    QByteArray out;
    out.reserve(640);
    out += '{';
    WriteField(out, "key", e.key);
    WriteField(out, "station", e.station);
    WriteField(out, "kind", LabEventKindName(e.kind));
    WriteField(out, "method", MethodName(e.method));
    // Converted to UTC, so the written time does not depend on the station's time zone.
    WriteField(out, "at", e.at.toUTC().toString(Qt::ISODateWithMs));
    out += "\"particulars\":{";
    WriteField(out, "specimen", e.particulars.specimen);
    WriteField(out, "material", e.particulars.material);
    WriteField(out, "customer", e.particulars.customer);
    WriteField(out, "operator", e.particulars.operatorName);
    // Removes the comma that the last WriteField left, which would make the JSON invalid before
    // the closing brace.
    out.chop(1);
    out += "},\"values\":";
    WriteObject(out, e.values);
    out += ",\"journal\":";
    WriteObject(out, e.journal);
    // Without a hardness the key is left out altogether, and ParseEventLine then leaves the
    // optional empty.
    if (e.hardness) {
        out += ",\"hardness\":";
        WriteValue(out, QJsonValue(*e.hardness));
    }
    out += '}';
    return out;
}

std::optional<LabEvent> ParseEventLine(QByteArrayView line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
    // Text that is not valid JSON is refused, and so is valid JSON whose top level is an array.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    LabEvent e;
    e.key = o.value("key").toString();
    e.station = o.value("station").toString();
    const std::optional<LabEvent::Kind> kind = LabEventKindOf(o.value("kind").toString());
    const std::optional<IndenterKind> method = MethodOf(o.value("method").toString());
    e.at = QDateTime::fromString(o.value("at").toString(), Qt::ISODateWithMs);
    // Key, kind, method and time are required. A missing station, particulars, values or journal
    // is tolerated and comes back empty.
    if (e.key.isEmpty() || !kind || !method || !e.at.isValid()) return std::nullopt;
    e.kind = *kind;
    e.method = *method;
    e.particulars = ParticularsOf(o.value("particulars").toObject());
    if (o.contains("hardness")) e.hardness = o.value("hardness").toDouble();
    e.values = o.value("values").toObject();
    e.journal = o.value("journal").toObject();
    return e;
}

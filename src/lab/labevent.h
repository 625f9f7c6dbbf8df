#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "journal.h"
#include "particulars.h"
#include "records.h"

// One change of a station's measurements as the laboratory database keeps it: a stored
// measurement, a deletion or a clearing of a method's database. Each event has a key of its own,
// made when it happens, so that sending it again changes nothing.
struct LabEvent {
    enum class Kind { Measurement, Deletion, Clearing };

    QString key;
    QString station;
    Kind kind = Kind::Measurement;
    IndenterKind method = IndenterKind::Quadratic;
    QDateTime at;
    TestParticulars particulars;
    std::optional<double> hardness;  // a measurement's
    QJsonObject values;   // the record's values; a deletion's records; a clearing's count
    QJsonObject journal;  // how a measurement was made: load, scale, image, tool, ball

    bool operator==(const LabEvent&) const = default;
};

// "measurement", "deletion", "clearing"; and back (nullopt for another word).
QString LabEventKindName(LabEvent::Kind kind);
std::optional<LabEvent::Kind> LabEventKindOf(const QString& name);
// "Quadratic", ..., "Brinell" (the database's names); and back.
QString MethodName(IndenterKind kind);
std::optional<IndenterKind> MethodOf(const QString& name);

// A fresh key: the station and a random UUID.
QString NewEventKey(const QString& station);

// The values of one record of the method (its bytes) by name: "d1", "hardness", ...
QJsonObject RecordValues(IndenterKind kind, const char* record);

// The events of what happens to a method's database. `record` holds the record's bytes; a deletion
// names its first and last record (from 1) and holds the values of each record deleted.
LabEvent MeasurementEvent(const QString& station, IndenterKind kind, const QByteArray& record,
                          const JournalEntry& made);
LabEvent DeletionEvent(const QString& station, IndenterKind kind, int first, int last,
                       const QByteArray& deleted, const TestParticulars& particulars,
                       const QDateTime& at);
LabEvent ClearingEvent(const QString& station, IndenterKind kind, int records,
                       const TestParticulars& particulars, const QDateTime& at);

// One line of the queue file (compact JSON, no line feed) and back; nullopt for a line that is not
// an event.
QByteArray EventLine(const LabEvent& event);
std::optional<LabEvent> ParseEventLine(QByteArrayView line);

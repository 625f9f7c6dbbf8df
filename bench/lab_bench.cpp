// The laboratory database on a private PostgreSQL server (initdb in a temporary folder, a Unix
// socket only; as "nobody" when run as root):
//  1. 10,000 queued events drained by the sender, from its start to the queue empty, against
//     10,000 single-row inserts in one transaction by a bare libpq client. Goal: at most 2 x.
//  2. One measurement stored (record and journal line) with the laboratory database on and its
//     server down (the event queued, the sender failing to connect), against the database off.
//     Goal: at most 1.1 x.
// Prints medians; never fails on timing.

#include <libpq-fe.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>

#include "appfolder.h"
#include "benchutil.h"
#include "hardness.h"
#include "journal.h"
#include "labqueue.h"
#include "labsync.h"
#include "measurementrecorder.h"
#include "privateserver.h"

using namespace std::chrono_literals;

namespace {

constexpr int kEvents = 10000;

JournalEntry Entry(int i) {
    JournalEntry entry;
    entry.loadKgf = 0.2;
    entry.scaleName = QStringLiteral("Объектив 40x");
    entry.umPerPixel = 0.3125f;
    entry.tool = JournalToolName(IndenterKind::Quadratic);
    entry.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 0, 0)).addSecs(i);
    entry.imageFile = QStringLiteral("/home/lab/Image/образец %1.bmp").arg(i / 20);
    entry.particulars = {QStringLiteral("Вал %1").arg(i / 50), QStringLiteral("Сталь 45"),
                         QStringLiteral("Заказ 17"), QStringLiteral("petrov")};
    return entry;
}

LabEvent Event(const QString& station, int i) {
    return MeasurementEvent(station, IndenterKind::Quadratic, Encode(bench::SampleQuadratic(i)),
                            Entry(i));
}

// The bare client: the events' rows inserted one statement each in one transaction, into a table
// of the same columns.
double BareInserts(const QString& connection, const std::vector<LabEvent>& events) {
    PGconn* conn = PQconnectdb(connection.toUtf8().constData());
    auto exec = [conn](const char* sql) { PQclear(PQexec(conn, sql)); };
    exec("DROP TABLE IF EXISTS bare_events");
    exec(
        "CREATE TABLE bare_events (id bigserial PRIMARY KEY, event_key text NOT NULL UNIQUE,"
        " station text, kind text, method text, made_at timestamptz, specimen text,"
        " material text, customer text, operator text, hardness double precision,"
        " record_values jsonb, journal jsonb)");
    // The texts are made beforehand: only the client's round trips are timed.
    std::vector<std::array<QByteArray, 12>> rows;
    for (const LabEvent& e : events)
        rows.push_back({e.key.toUtf8(), e.station.toUtf8(), "measurement", "Quadratic",
                        e.at.toUTC().toString(Qt::ISODateWithMs).toUtf8(),
                        e.particulars.specimen.toUtf8(), e.particulars.material.toUtf8(),
                        e.particulars.customer.toUtf8(), e.particulars.operatorName.toUtf8(),
                        QByteArray::number(*e.hardness, 'g', 17),
                        QJsonDocument(e.values).toJson(QJsonDocument::Compact),
                        QJsonDocument(e.journal).toJson(QJsonDocument::Compact)});
    const double ms = bench::TimeMs([&] {
        exec("BEGIN");
        for (const auto& row : rows) {
            const char* values[12];
            for (int i = 0; i < 12; ++i) values[i] = row[size_t(i)].constData();
            PQclear(PQexecParams(
                conn,
                "INSERT INTO bare_events (event_key, station, kind, method, made_at, specimen,"
                " material, customer, operator, hardness, record_values, journal) VALUES ($1,"
                " $2, $3, $4, $5::timestamptz, $6, $7, $8, $9, $10::double precision,"
                " $11::jsonb, $12::jsonb)",
                12, nullptr, values, nullptr, nullptr, 0));
        }
        exec("COMMIT");
    });
    PQfinish(conn);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = bench::RunsFromArgs(argc, argv, 3);
    PrivateServer server;
    if (!server.ok()) {
        std::printf("no private PostgreSQL server: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::vector<double> drains, bares;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        const QString appFolder = dir.path() + "/";
        QDir().mkpath(appFolder + "Data");
        LabQueue queue(appFolder);
        std::vector<LabEvent> events;
        for (int i = 0; i < kEvents; ++i) {
            events.push_back(Event(QStringLiteral("ст-%1").arg(run), i));
            queue.Append(events.back());
        }
        LabSync::Options options;
        options.connection = server.Connection();
        drains.push_back(bench::TimeMs([&] {
            LabSync sync(queue, options);
            if (!sync.WaitDrained(600s)) std::printf("not drained\n");
        }));
        for (LabEvent& e : events) e.key += QStringLiteral("-bare");
        bares.push_back(BareInserts(server.Connection(), events));
    }
    const double d = bench::Median(drains), b = bench::Median(bares);
    std::printf("%d queued events drained to the server, median of %d\n", kEvents, runs);
    std::printf("  sender (queue to server, marks)   %9.1f ms\n", d);
    std::printf("  bare libpq, one transaction        %9.1f ms\n", b);
    std::printf("  ratio %.2f x (goal <= 2 x)\n\n", b > 0 ? d / b : 0.0);

    // 2. Storing a measurement, the laboratory database on with its server down, against off.
    const int stores = bench::RunsFromArgs(argc, argv, 101);
    QTemporaryDir dir;
    const QString on = dir.path() + "/on/", off = dir.path() + "/off/";
    QDir().mkpath(on + "Data");
    QDir().mkpath(off + "Data");
    LabQueue queue(on);
    LabSync::Options down;
    down.connection = QStringLiteral("host=%1 dbname=none connect_timeout=1").arg(dir.path());
    LabSync sync(queue, down);
    std::vector<double> withLab, withoutLab;
    // As the program stores: the record and its line, then the event queued for the sender.
    MeasurementRecorder withoutRecorder(off), withRecorder(on);
    withRecorder.AddListener(
        [&](IndenterKind kind, const QByteArray& record, const JournalEntry& made) {
            queue.Append(MeasurementEvent(QStringLiteral("ст-1"), kind, record, made));
            sync.Notify();
        });
    for (int i = 0; i < stores; ++i) {
        const MeasuredRecord measured{IndenterKind::Quadratic, bench::SampleQuadratic(i)};
        const JournalEntry entry = Entry(i);
        const auto without = [&] {
            withoutLab.push_back(bench::TimeMs(
                [&] { withoutRecorder.Record(measured.kind, EncodedRecord(measured), entry); }));
        };
        const auto with = [&] {
            withLab.push_back(bench::TimeMs(
                [&] { withRecorder.Record(measured.kind, EncodedRecord(measured), entry); }));
        };
        // Each goes first every other time: neither pays alone for the disk's work left by the
        // other.
        if (i % 2) {
            without();
            with();
        } else {
            with();
            without();
        }
    }
    const double w = bench::Median(withLab), o = bench::Median(withoutLab);
    std::printf("One measurement stored, median of %d\n", stores);
    std::printf("  laboratory database on, server down %7.3f ms (%lld queued)\n", w,
                qlonglong(queue.Pending()));
    std::printf("  laboratory database off             %7.3f ms\n", o);
    std::printf("  ratio %.2f x (goal <= 1.1 x)\n", o > 0 ? w / o : 0.0);
    return 0;
}

#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "labevent.h"

struct pg_conn;

// A connection to the laboratory database through libpq. The connection string or service name is
// libpq's own; the password, when one is needed, comes from libpq's means (~/.pgpass, the service
// file, PGPASSWORD): the program never keeps or shows one. Every statement is parameterised.
class LabServer {
  public:
    // The version of the tables this program writes.
    static constexpr int kSchemaVersion = 1;

    LabServer();
    ~LabServer();
    LabServer(const LabServer&) = delete;
    LabServer& operator=(const LabServer&) = delete;

    // Connects (waiting at most 10 s unless the connection string says otherwise) and creates the
    // tables when they are missing. `refused` tells a server that answered and refused (a login,
    // a database or a role it does not know) from one that could not be reached.
    bool Connect(const QString& connection, QString* error = nullptr, bool* refused = nullptr);
    bool Connected() const;
    void Disconnect();

    // Stores the events in one transaction; an event whose key the server has is passed over.
    // When the server refuses one event for what it holds (its data, SQLSTATE classes 22, 23 and
    // 54), `refusedAt` is its index (-1 for any other failure): sent again, it fails again.
    bool Store(const std::vector<LabEvent>& events, QString* error = nullptr,
               int* refusedAt = nullptr);

    // The stored measurements found by the search, oldest first.
    struct Search {
        QDate from, to;  // inclusive; invalid: open
        QString station;
        std::optional<IndenterKind> method;
        QString specimen;  // a part of the specimen, any case
        int limit = 10000;
    };
    struct Row {
        QString key;
        QString station;
        IndenterKind method = IndenterKind::Quadratic;
        QDateTime at;
        TestParticulars particulars;
        std::optional<double> hardness;
        QString values;   // the record's values as JSON
        QString journal;  // how it was made, as JSON
    };
    std::optional<std::vector<Row>> Find(const Search& search, QString* error = nullptr);

    // The events of every kind stored for a station, by kind name, for checks.
    std::optional<std::vector<std::pair<QString, QString>>> EventKeys(const QString& station,
                                                                      QString* error = nullptr);

  private:
    bool CreateTables(QString* error);
    pg_conn* conn_ = nullptr;
};

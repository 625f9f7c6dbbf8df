#include "labserver.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// Parameters of one statement as libpq takes them; an empty optional is SQL NULL.
class Params {
  public:
    // The optional is always filled here, so an empty text goes as '' and not as NULL, which the
    // NOT NULL text columns would reject.
    void Add(const QString& text) { Add(std::optional<QByteArray>(text.toUtf8())); }
    void Add(std::optional<QByteArray> value) { values_.push_back(std::move(value)); }
    int Count() const { return int(values_.size()); }
    // The pointers lead into values_, so they hold only until the next Add or the end of this
    // object. They are rebuilt on each call because growing values_ may move its elements. No
    // lengths are passed to libpq: text parameters end at their zero byte, which QByteArray
    // supplies.
    const char* const* Values() {
        pointers_.clear();
        for (const auto& v : values_) pointers_.push_back(v ? v->constData() : nullptr);
        return pointers_.data();
    }

  private:
    std::vector<std::optional<QByteArray>> values_;
    std::vector<const char*> pointers_;
};

QString ErrorOf(PGconn* conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

// libpq keeps the fields of the server's answer to a login to itself: a connection asks for
// verbose errors, and the SQLSTATE stands in libpq's own place in the message, after the severity
// ("ВАЖНО:  28000: роль ..."), whatever the language of the server's words.
const QRegularExpression& SqlStateInMessage() {
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    return code;
}

// The server's refusal of a login, a role or a database: invalid authorisation (class 28), a
// database it does not have, or no right to connect to it.
bool IsRefusal(const QString& sqlState) {
    return sqlState.startsWith(QLatin1String("28")) || sqlState == QLatin1String("3D000") ||
           sqlState == QLatin1String("42501");
}

// A verbose message as the default verbosity writes it: without the SQLSTATE and the line of the
// server's source ("LOCATION:  InitializeSessionUserId, miscinit.c:768").
QString WithoutVerboseParts(QString message) {
    static const QRegularExpression location(
        QStringLiteral("\\n[^\\n]*:  \\S+, \\S+:\\d+(?=\\n|$)"));
    message.replace(SqlStateInMessage(), QStringLiteral(":  "));
    message.remove(location);
    return message.trimmed();
}

// The connection's own timeout for one server's answer ("connect_timeout", seconds; 0: none).
int ConnectTimeout(PGconn* conn) {
    int seconds = 0;
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val) seconds = atoi(o->val);
        PQconninfoFree(options);
    }
    // libpq's own least.
    return seconds > 0 ? std::max(seconds, 2) : 0;
}

// Takes a connection started by PQconnectStartParams to its end: false when it failed or a server
// did not answer within the timeout.
bool FinishConnecting(PGconn* conn, QString* timedOut) {
    const int timeout = ConnectTimeout(conn);
    using Clock = std::chrono::steady_clock;
    int socket = -1;
    Clock::time_point deadline;
    PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
    while (polled != PGRES_POLLING_OK && polled != PGRES_POLLING_FAILED) {
        // Each server tried (a socket of its own) has the whole timeout, as libpq gives it.
        if (PQsocket(conn) != socket) {
            socket = PQsocket(conn);
            deadline = Clock::now() + std::chrono::seconds(timeout);
        }
        int wait = -1;
        if (timeout > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            wait = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        pollfd fd{socket, short(polled == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&fd, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            *timedOut = QStringLiteral("сервер не ответил за %1 с").arg(timeout);
            return false;
        }
        polled = PQconnectPoll(conn);
    }
    return polled == PGRES_POLLING_OK;
}

// Runs a statement; true when it did what was asked (a command or rows).
bool Run(PGconn* conn, const char* sql, Params* params, QString* error, PGresult** rows = nullptr) {
    // PQexecParams accepts one command per string, which is why the schema is a list of separate
    // statements.
    PGresult* result = params ? PQexecParams(conn, sql, params->Count(), nullptr, params->Values(),
                                             nullptr, nullptr, 0)
                              : PQexecParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error) *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    // On success with `rows` given, the result belongs to the caller, who must PQclear it. On
    // failure it is freed here and *rows stays untouched, so the caller has nothing to clear.
    if (ok && rows)
        *rows = result;
    else
        PQclear(result);
    return ok;
}

// SQL NULL also reads as an empty string here; where the difference matters, PQgetisnull has to be
// asked first.
QString Text(PGresult* r, int row, int column) {
    return QString::fromUtf8(PQgetvalue(r, row, column));
}

// Run at every connection, so each statement must do no harm when repeated. IF NOT EXISTS leaves
// an existing table as it is: a column added to this text does not reach a database already
// created. The UNIQUE on event_key is what the ON CONFLICT in Store relies on.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS hardness_schema (version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS hardness_events ("
    " id bigserial PRIMARY KEY,"
    " event_key text NOT NULL UNIQUE,"
    " station text NOT NULL,"
    " kind text NOT NULL,"
    " method text NOT NULL,"
    " made_at timestamptz NOT NULL,"
    " specimen text NOT NULL DEFAULT '',"
    " material text NOT NULL DEFAULT '',"
    " customer text NOT NULL DEFAULT '',"
    " operator text NOT NULL DEFAULT '',"
    " hardness double precision,"
    " record_values jsonb NOT NULL DEFAULT '{}',"
    " journal jsonb NOT NULL DEFAULT '{}',"
    " received_at timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX IF NOT EXISTS hardness_events_made_at ON hardness_events (made_at)",
    "CREATE INDEX IF NOT EXISTS hardness_events_station ON hardness_events (station, made_at)",
    "CREATE INDEX IF NOT EXISTS hardness_events_specimen ON hardness_events (specimen)",
};

// Any number that stays the same: two stations creating the tables at once wait for each other.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7417230912)";

}  // namespace

LabServer::LabServer() = default;
LabServer::~LabServer() { Disconnect(); }

// PQstatus tells what the client last noticed and does not ask the server, so a link that has just
// died still counts as connected until a statement fails.
bool LabServer::Connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void LabServer::Disconnect() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool LabServer::Connect(const QString& connection, QString* error, bool* refused) {
    Disconnect();
    if (refused) *refused = false;
    const QByteArray dbname = connection.toUtf8();
    // The connection string comes last, so that its own timeout wins.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "Hardness", dbname.constData(), nullptr};
    conn_ = PQconnectStartParams(keywords, values, 1);
    if (conn_) PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
    QString timedOut;
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD || !FinishConnecting(conn_, &timedOut)) {
        const QString message = conn_ ? ErrorOf(conn_) : QStringLiteral("нет памяти");
        // The server answered and said no: a login, a role or a database it refuses.
        if (refused)
            *refused = IsRefusal(SqlStateInMessage().match(message).captured(1)) ||
                       (conn_ && PQconnectionNeedsPassword(conn_));
        if (error) {
            *error = WithoutVerboseParts(message);
            if (!timedOut.isEmpty()) *error = error->isEmpty() ? timedOut : *error + ' ' + timedOut;
        }
        Disconnect();
        return false;
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    // The server's notices ("already exists, skipping") are no news to the operator.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    if (!CreateTables(error)) {
        Disconnect();
        return false;
    }
    return true;
}

// Everything runs in one transaction, so a failure half way leaves no partial schema, and the
// advisory lock is released by COMMIT or ROLLBACK.
bool LabServer::CreateTables(QString* error) {
    if (!Run(conn_, "BEGIN", nullptr, error)) return false;
    bool ok = Run(conn_, kSchemaLock, nullptr, error);
    // After the first failure the rest is skipped: the server would refuse it anyway, and its
    // message would replace the real reason in `error`.
    for (const char* sql : kSchema)
        if (ok) ok = Run(conn_, sql, nullptr, error);
    PGresult* rows = nullptr;
    if (ok) ok = Run(conn_, "SELECT max(version) FROM hardness_schema", nullptr, error, &rows);
    if (ok) {
        // max() over an empty table still returns one row, holding NULL, so reading row 0 is valid
        // and NULL means the version was never written.
        const bool none = PQgetisnull(rows, 0, 0);
        const int version = none ? 0 : Text(rows, 0, 0).toInt();
        PQclear(rows);
        if (none) {
            Params p;
            p.Add(QString::number(kSchemaVersion));
            ok =
                Run(conn_, "INSERT INTO hardness_schema (version) VALUES ($1::integer)", &p, error);
        } else if (version > kSchemaVersion) {
            // Newer tables keep the columns this version writes; they are used as they are.
        }
    }
    if (ok) return Run(conn_, "COMMIT", nullptr, error);
    // No error pointer is passed, so the reason for the failure is kept.
    Run(conn_, "ROLLBACK", nullptr, nullptr);
    return false;
}

bool LabServer::Store(const std::vector<LabEvent>& events, QString* error, int* refusedAt) {
    if (refusedAt) *refusedAt = -1;
    if (!Connected()) {
        if (error) *error = QStringLiteral("нет соединения");
        return false;
    }
    if (events.empty()) return true;
    static constexpr const char* kInsert =
        "INSERT INTO hardness_events (event_key, station, kind, method, made_at, specimen,"
        " material, customer, operator, hardness, record_values, journal)"
        " VALUES ($1, $2, $3, $4, $5::timestamptz, $6, $7, $8, $9, $10::double precision,"
        " $11::jsonb, $12::jsonb) ON CONFLICT (event_key) DO NOTHING";
    // The inserts go in one pipeline without waiting for each answer; up to its sync point they
    // make one transaction, undone as a whole when one of them fails.
    if (PQenterPipelineMode(conn_) != 1) {
        if (error) *error = ErrorOf(conn_);
        return false;
    }
    bool ok = true;
    for (const LabEvent& e : events) {
        Params p;
        p.Add(e.key);
        p.Add(e.station);
        p.Add(LabEventKindName(e.kind));
        p.Add(MethodName(e.method));
        p.Add(e.at.toUTC().toString(Qt::ISODateWithMs));
        p.Add(e.particulars.specimen);
        p.Add(e.particulars.material);
        p.Add(e.particulars.customer);
        p.Add(e.particulars.operatorName);
        p.Add(e.hardness ? std::optional<QByteArray>(QByteArray::number(*e.hardness, 'g', 17))
                         : std::nullopt);
        p.Add(std::optional<QByteArray>(QJsonDocument(e.values).toJson(QJsonDocument::Compact)));
        p.Add(std::optional<QByteArray>(QJsonDocument(e.journal).toJson(QJsonDocument::Compact)));
        if (PQsendQueryParams(conn_, kInsert, p.Count(), nullptr, p.Values(), nullptr, nullptr,
                              0) != 1) {
            ok = false;
            break;
        }
    }
    if (ok && PQpipelineSync(conn_) != 1) ok = false;
    if (!ok) {
        if (error) *error = ErrorOf(conn_);
        Disconnect();  // a pipeline half sent is not to be used again
        return false;
    }
    // Each insert answers with one result and a null; the sync point with its own result.
    QString why;
    for (size_t i = 0; i < events.size(); ++i) {
        PGresult* result = PQgetResult(conn_);
        if (!result) {
            why = ErrorOf(conn_);
            ok = false;
            break;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK) {
            if (ok && status == PGRES_FATAL_ERROR) {
                why = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
                const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                if (refusedAt &&
                    (state.startsWith("22") || state.startsWith("23") || state.startsWith("54")))
                    *refusedAt = int(i);
            }
            ok = false;
        }
        PQclear(result);
        while ((result = PQgetResult(conn_))) PQclear(result);
    }
    PGresult* sync = ok || !why.isEmpty() ? PQgetResult(conn_) : nullptr;
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || PQexitPipelineMode(conn_) != 1) {
        if (why.isEmpty()) why = ErrorOf(conn_);
        if (refusedAt) *refusedAt = -1;
        Disconnect();
        ok = false;
    }
    if (!ok && error) *error = why.isEmpty() ? QStringLiteral("сервер не принял события") : why;
    return ok;
}

// nullopt is a failure, an empty vector a search without matches. The parameters are added in the
// order of $1 to $6 in kFind.
std::optional<std::vector<LabServer::Row>> LabServer::Find(const Search& s, QString* error) {
    if (!Connected()) {
        if (error) *error = QStringLiteral("нет соединения");
        return std::nullopt;
    }
    Params p;
    // The dates are the station's calendar days: each bound is the instant its local midnight
    // falls on, whatever the server's time zone.
    const auto midnight = [](const QDate& day) {
        return day.isValid()
                   ? std::optional<QByteArray>(
                         QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs).toUtf8())
                   : std::nullopt;
    };
    p.Add(midnight(s.from));
    // The last day counts in full: for 5 March the bound is local midnight of 6 March, compared
    // with <, so 23:59:59.500 on the 5th is still found.
    p.Add(midnight(s.to.isValid() ? s.to.addDays(1) : QDate()));
    p.Add(s.station.isEmpty() ? std::nullopt : std::optional<QByteArray>(s.station.toUtf8()));
    p.Add(s.method ? std::optional<QByteArray>(MethodName(*s.method).toUtf8()) : std::nullopt);
    p.Add(s.specimen.isEmpty() ? std::nullopt : std::optional<QByteArray>(s.specimen.toUtf8()));
    p.Add(QString::number(s.limit));
    // A NULL parameter switches its condition off, so one statement serves every mix of criteria.
    // strpos takes % and _ in a specimen's name literally, unlike LIKE. The id settles the order
    // of equal times, and with the limit reached the earliest rows are the ones returned.
    static constexpr const char* kFind =
        "SELECT event_key, station, method, (extract(epoch FROM made_at) * 1000)::bigint, "
        "specimen, material, customer, operator,"
        " hardness, record_values, journal FROM hardness_events"
        " WHERE kind = 'measurement'"
        " AND ($1::timestamptz IS NULL OR made_at >= $1::timestamptz)"
        " AND ($2::timestamptz IS NULL OR made_at < $2::timestamptz)"
        " AND ($3::text IS NULL OR station = $3)"
        " AND ($4::text IS NULL OR method = $4)"
        " AND ($5::text IS NULL OR strpos(lower(specimen), lower($5)) > 0)"
        " ORDER BY made_at, id LIMIT $6::integer";
    PGresult* rows = nullptr;
    if (!Run(conn_, kFind, &p, error, &rows)) return std::nullopt;
    std::vector<Row> found;
    found.reserve(size_t(PQntuples(rows)));
    for (int r = 0; r < PQntuples(rows); ++r) {
        Row row;
        row.key = Text(rows, r, 0);
        row.station = Text(rows, r, 1);
        row.method = MethodOf(Text(rows, r, 2)).value_or(IndenterKind::Quadratic);
        // The query gives the time as milliseconds since 1970, so the server's date format and
        // time zone play no part in reading it.
        row.at = QDateTime::fromMSecsSinceEpoch(Text(rows, r, 3).toLongLong());
        row.particulars = {Text(rows, r, 4), Text(rows, r, 5), Text(rows, r, 6), Text(rows, r, 7)};
        // Without this test a NULL hardness would turn into 0.
        if (!PQgetisnull(rows, r, 8)) row.hardness = Text(rows, r, 8).toDouble();
        row.values = Text(rows, r, 9);
        row.journal = Text(rows, r, 10);
        found.push_back(std::move(row));
    }
    PQclear(rows);
    return found;
}

// Gives the (kind, key) pairs of a station's events of every kind, in the order the ids were
// given; nullopt when the query fails, an empty vector for a station without events.
std::optional<std::vector<std::pair<QString, QString>>> LabServer::EventKeys(const QString& station,
                                                                             QString* error) {
    Params p;
    p.Add(station);
    PGresult* rows = nullptr;
    if (!Run(conn_, "SELECT kind, event_key FROM hardness_events WHERE station = $1 ORDER BY id",
             &p, error, &rows))
        return std::nullopt;
    std::vector<std::pair<QString, QString>> keys;
    for (int r = 0; r < PQntuples(rows); ++r) keys.emplace_back(Text(rows, r, 0), Text(rows, r, 1));
    PQclear(rows);
    return keys;
}

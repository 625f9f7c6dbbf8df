#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the tests' own: a cluster made by initdb in a temporary folder, listening
// on a Unix socket in that folder only (no TCP port), with trust for local logins. PostgreSQL
// refuses to run as root: then the cluster belongs to, and the server runs as, "nobody".
class PrivateServer {
  public:
    PrivateServer();
    ~PrivateServer();  // stops the server

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    bool Start();
    bool Stop();
    // Restarts the server with its messages in Russian ("ВАЖНО:  роль ... не существует"). The
    // locale is compiled by localedef into the server's folder when the system has none.
    bool SpeakRussian();
    // libpq's connection string for the database "postgres" as `user`.
    QString Connection(const QString& user = QStringLiteral("postgres")) const;

  private:
    bool Run(const QStringList& command, QString* output = nullptr);

    QTemporaryDir dir_{QStringLiteral("/tmp/hardness-pg-XXXXXX")};
    QString bin_;
    QString data_;
    bool asNobody_ = false;
    bool running_ = false;
    QString messages_;    // lc_messages; empty: the cluster's
    QString localePath_;  // LOCPATH for the server; empty: the system's
    QString error_;
};

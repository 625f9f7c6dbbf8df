/*
 * Runs the PostgreSQL command-line tools as child processes to create, start, stop and restart a
 * throwaway cluster. The constructor does the whole setup and leaves any failure in error_, which
 * ok() tests, so check ok() before connecting. Start and Stop build pg_ctl commands, pass them to
 * Run, which applies the account and the locale path, and keep running_ in step. SpeakRussian sets
 * messages_ and localePath_, which take effect at the next Start.
 */
#include "privateserver.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The folder of initdb and pg_ctl: pg_config's, or the newest under /usr/lib/postgresql.
QString BinaryFolder() {
    // If pg_config is missing, waitForFinished returns false and the scan of installed versions
    // takes over.
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (config.waitForFinished(10000) && config.exitCode() == 0) {
        const QString bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        // pg_config can be installed without the server programs, so its folder counts only when
        // initdb is in it.
        if (QFileInfo::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Reverse text order tries 16 before 15 and passes over a version folder without initdb.
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const QString bin = lib.filePath(*it + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    return {};
}

}  // namespace

PrivateServer::PrivateServer() {
    bin_ = BinaryFolder();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("initdb not found");
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    data_ = dir_.filePath(QStringLiteral("data"));
    // Must be set before the first Run, which reads it to choose the account.
    asNobody_ = ::geteuid() == 0;
    if (asNobody_) {
        const passwd* nobody = ::getpwnam("nobody");
        // QTemporaryDir opens its folder to the owner alone, so without this nobody could not
        // create the data, socket or log there.
        if (!nobody || ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid,
                               nobody->pw_gid) != 0) {
            error_ = QStringLiteral("cannot give the folder to nobody");
            return;
        }
    }
    QString output;
    if (!Run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"), data_, QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             &output)) {
        error_ = QStringLiteral("initdb failed: ") + output;
        return;
    }
    if (!Start()) error_ = QStringLiteral("the server did not start");
}

PrivateServer::~PrivateServer() {
    // The server must be down before the members are destroyed, because dir_ then deletes the
    // folder holding its files and socket.
    if (running_) Stop();
}

// `command` must not be empty, since its first entry is the program. A program that cannot start,
// crashes, exits nonzero or outlasts two minutes gives false.
bool PrivateServer::Run(const QStringList& command, QString* output) {
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (asNobody_) {
        // "--" ends runuser's own options, so that -D and the rest reach the program.
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                QStringLiteral("--"), program} +
                    arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    if (!localePath_.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOCPATH"), localePath_);
        process.setProcessEnvironment(environment);
    }
    // Error text joins the normal output, so the constructor can show why initdb failed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivateServer::Start() {
    const QString options =
        QStringLiteral(
            "-c listen_addresses='' -c unix_socket_directories='%1' "
            "-c fsync=off -c synchronous_commit=off")
            .arg(dir_.path()) +
        (messages_.isEmpty() ? QString() : QStringLiteral(" -c lc_messages='%1'").arg(messages_));
    // With -w, pg_ctl returns once the server is ready, so true means that connections can be
    // made.
    running_ =
        Run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-o"),
             options, QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
             QStringLiteral("-w"), QStringLiteral("start")});
    return running_;
}

bool PrivateServer::Stop() {
    const bool stopped =
        Run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop running_ stays true, and the destructor tries again.
    if (stopped) running_ = false;
    return stopped;
}

bool PrivateServer::SpeakRussian() {
    const QString locale = QStringLiteral("ru_RU.UTF-8");
    QProcess installed;
    installed.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    installed.waitForFinished(10000);
    const QString names = QString::fromLocal8Bit(installed.readAllStandardOutput());
    if (!names.contains(QLatin1String("ru_RU.utf8")) && !names.contains(locale)) {
        const QString path = dir_.filePath(QStringLiteral("locale"));
        QDir().mkpath(path);
        QProcess compile;
        compile.start(QStringLiteral("localedef"),
                      {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), path + QLatin1Char('/') + locale});
        // The result is judged by the compiled locale being there, not by localedef's exit code,
        // which can be nonzero for mere warnings.
        if (!compile.waitForFinished(60000) ||
            !QFileInfo::exists(path + QLatin1Char('/') + locale)) {
            error_ = QStringLiteral("no Russian locale and localedef cannot make one");
            return false;
        }
        localePath_ = path;
    }
    messages_ = locale;
    // A failed Stop prevents the Start, which would meet a data folder still in use.
    return (!running_ || Stop()) && Start();
}

QString PrivateServer::Connection(const QString& user) const {
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    return QStringLiteral("host=%1 dbname=postgres user=%2").arg(dir_.path(), user);
}

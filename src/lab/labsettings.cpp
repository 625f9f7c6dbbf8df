#include "labsettings.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>

#include "appfolder.h"

QString LabSettingsName() { return QStringLiteral("Config/Laboratory.txt"); }

QString StationName(const LabSettings& settings) {
    const QString name = settings.station.trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString WithoutPassword(const QString& connection) {
    QString text = connection;
    // key=value form: password=secret or password='a b'.
    static const QRegularExpression keyword(
        QStringLiteral(R"((^|\s)password\s*=\s*('([^'\\]|\\.)*'|\S*))"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(keyword, QStringLiteral("\\1"));
    // URI form: postgresql://user:secret@host and ?password=secret.
    static const QRegularExpression userinfo(
        QStringLiteral(R"(^(postgres(ql)?://[^:/@]*):[^@]*@)"));
    text.replace(userinfo, QStringLiteral("\\1@"));
    static const QRegularExpression query(QStringLiteral(R"(([?&])password=[^&]*&?)"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.replace(query, QStringLiteral("\\1"));
    return text.simplified();
}

LabSettings ReadLabSettings(const QString& appFolder, FileStatus* status) {
    LabSettings settings;
    const QString path = AppFile(appFolder, LabSettingsName());
    FileStatus probe;
    const FilePresence presence = ProbeFile(path, &probe);
    if (presence == FilePresence::NotFound) return settings;
    const std::optional<QByteArray> text =
        presence == FilePresence::Readable ? ReadFileHead(path, 64 * 1024) : std::nullopt;
    if (!text) {
        if (status) *status = presence == FilePresence::Readable ? FileStatus::Failure(EIO) : probe;
        return settings;
    }
    for (const QByteArray& line : text->split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "connection")
            settings.connection = WithoutPassword(value);
        else if (key == "station")
            settings.station = value;
    }
    return settings;
}

FileStatus WriteLabSettings(const QString& appFolder, const LabSettings& settings) {
    const auto oneLine = [](const QString& text) { return text.simplified().toUtf8(); };
    return WriteWholeFile(AppFile(appFolder, LabSettingsName()),
                          "connection=" + oneLine(WithoutPassword(settings.connection)) +
                              "\nstation=" + oneLine(settings.station) + '\n');
}

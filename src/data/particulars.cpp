/*
 * Turns the particulars of a test into a small key=value text and back, and keeps that text in a
 * file under AppFolder. Writing and parsing both pass the values through OneLine, so a line break
 * cannot split a value and a file edited by hand meets the same length limit. When the file gives
 * nothing, reading falls back to the login name as the operator.
 */
#include "particulars.h"

#include <QList>
#include <cerrno>

#include "appfolder.h"

namespace {

// The text written here stays far below this: four values of 500 UTF-16 units take at most 3 bytes
// a unit, 6000 bytes, plus 40 for keys and line feeds.
constexpr qint64 kMaxParticularsFile = 64 * 1024;

QString OneLine(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    text = text.trimmed();
    if (text.size() > kMaxParticularLength) {
        // Never half a character: a surrogate pair stays whole or goes.
        qsizetype keep = kMaxParticularLength;
        // With the limit of 500, a pair at indexes 499 and 500 would be split, so only 499 units
        // are kept.
        if (text.at(keep - 1).isHighSurrogate()) --keep;
        // Trimmed again, since the cut may fall just after a space.
        text = text.left(keep).trimmed();
    }
    return text;
}

}  // namespace

QString ParticularsName() { return QStringLiteral("Config/Particulars.txt"); }

QString LoginName() {
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) return value;
    }
    return {};
}

TestParticulars CleanParticulars(TestParticulars p) {
    p.specimen = OneLine(p.specimen);
    p.material = OneLine(p.material);
    p.customer = OneLine(p.customer);
    p.operatorName = OneLine(p.operatorName);
    return p;
}

QByteArray ParticularsText(const TestParticulars& particulars) {
    const TestParticulars p = CleanParticulars(particulars);
    QByteArray text;
    text += "specimen=" + p.specimen.toUtf8() + '\n';
    text += "material=" + p.material.toUtf8() + '\n';
    text += "customer=" + p.customer.toUtf8() + '\n';
    text += "operator=" + p.operatorName.toUtf8() + '\n';
    return text;
}

TestParticulars ParseParticulars(const QByteArray& text) {
    TestParticulars p;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Passes over lines without '=' or starting with it, and the empty piece that split gives
        // after the last line feed.
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        // Only the first '=' separates: "customer=A=5" gives "A=5". When a key is repeated, its
        // last line wins.
        const QString value = OneLine(QString::fromUtf8(line.mid(eq + 1)));
        if (key == "specimen")
            p.specimen = value;
        else if (key == "material")
            p.material = value;
        else if (key == "customer")
            p.customer = value;
        else if (key == "operator")
            p.operatorName = value;
    }
    return p;
}

TestParticulars ReadParticulars(const QString& appFolder, FileStatus* status) {
    const QString path = AppFile(appFolder, ParticularsName());
    FileStatus probe;
    const FilePresence presence = ProbeFile(path, &probe);
    if (presence == FilePresence::Readable) {
        if (const std::optional<QByteArray> text = ReadFileHead(path, kMaxParticularsFile))
            return ParseParticulars(*text);
        // The probe succeeded but the read did not, so a general I/O error is reported.
        probe = FileStatus::Failure(EIO);
    }
    // A missing file is not reported: `status` keeps what the caller put there, as it does after a
    // successful read.
    if (presence != FilePresence::NotFound && status) *status = probe;
    TestParticulars fresh;
    fresh.operatorName = LoginName();
    return fresh;
}

FileStatus WriteParticulars(const QString& appFolder, const TestParticulars& particulars) {
    return WriteWholeFile(AppFile(appFolder, ParticularsName()), ParticularsText(particulars));
}

QList<ParticularLine> ParticularLines(const TestParticulars& p) {
    QList<ParticularLine> lines;
    const auto add = [&lines](const char* label, const QString& value) {
        if (!value.isEmpty()) lines.append({QString::fromUtf8(label), value});
    };
    add("Образец", p.specimen);
    add("Материал", p.material);
    add("Заказчик / заказ", p.customer);
    add("Оператор", p.operatorName);
    return lines;
}

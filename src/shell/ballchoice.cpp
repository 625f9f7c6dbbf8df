/*
 * Keeps the chosen ball as a diameter in millimetres, not as a position, so reading has to search
 * the selector's positions for the diameter that was written.
 */
#include "ballchoice.h"

#include "appfolder.h"
#include "hardness.h"

namespace {

constexpr int kBalls = 5;

}  // namespace

QString BallChoiceName() { return QStringLiteral("Config/Ball.txt"); }

int ReadBallPosition(const QString& appFolder, FileStatus* status) {
    const QString path = AppFile(appFolder, BallChoiceName());
    FileStatus probe;
    switch (ProbeFile(path, &probe)) {
        case FilePresence::NotFound:
            return 0;
        case FilePresence::Unreadable:
            if (status) *status = probe;
            return 0;
        case FilePresence::Readable:
            break;
    }
    const std::optional<QByteArray> text = ReadFileHead(path, 256);
    if (!text) return 0;
    for (const QByteArray& line : text->split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || line.left(eq).trimmed() != "ball_mm") continue;
        bool ok = false;
        const double mm =
            QString::fromUtf8(line.mid(eq + 1)).trimmed().replace(',', '.').toDouble(&ok);
        // The comparison is exact: "2,5" becomes 2.5, equals the diameter at position 2 and
        // returns 2. A diameter such as 3 matches no position, so the search goes on with the next
        // line and ends at 0.
        for (int position = 0; ok && position < kBalls; ++position)
            if (BallDiameterMm(position) == mm) return position;
    }
    return 0;
}

FileStatus WriteBallPosition(const QString& appFolder, int position) {
    if (position < 0 || position >= kBalls) position = 0;
    return WriteWholeFile(AppFile(appFolder, BallChoiceName()),
                          "ball_mm=" + QByteArray::number(BallDiameterMm(position)) + '\n');
}

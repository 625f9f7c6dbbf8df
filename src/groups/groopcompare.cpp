/*
 * Keeps the groups in a list of at most kMaxGroups, where a slot is simply a position, and moves
 * single groups to and from files. Groups come in through AddGroup or LoadGroupFile, both of which
 * check the limit first and append at the end. File operations answer with a status and, where
 * there is something to tell the operator, a message ready to show.
 */
#include "groopcompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "filestore.h"

namespace {

GroupFileResult Outcome(GroupFileResult::Status status, const QString& path,
                        const QString& message = {}) {
    return {status, path, message};
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

GroopCompare::AddResult GroopCompare::AddGroup(std::span<const GroupPoint> points,
                                               const QString& name, bool isReference) {
    // Both limits are tested before anything is built, so a refused group leaves the list
    // unchanged.
    if (GroupCount() >= kMaxGroups) return AddResult::Full;
    if (points.size() > size_t(GroupRecord::kMaxPoints)) return AddResult::TooManyPoints;
    GroupRecord group;
    group.Name = FitGroupName(name);
    group.IsReference = isReference;
    group.Points.assign(points.begin(), points.end());
    for (GroupPoint& point : group.Points) {
        // The radius is always worked out from the position, replacing what the caller gave: 300
        // and 400 make 500. The wider type keeps the squares from overflowing a float.
        const long double x = point.PositionX;
        const long double y = point.PositionY;
        point.Radius = static_cast<float>(std::sqrt(x * x + y * y));
    }
    groups_.push_back(std::move(group));
    return AddResult::Added;
}

// Later groups move down by one: after deleting slot 1 of four, the old slots 2 and 3 are 1 and 2.
// Slots held elsewhere must be looked up again.
bool GroopCompare::DeleteGroup(int slot) {
    if (slot < 0 || slot >= GroupCount()) return false;
    groups_.erase(groups_.begin() + slot);
    return true;
}

void GroopCompare::ClearGroups() { groups_.clear(); }

GroupFileResult GroopCompare::SaveGroupFile(const QString& path, int slot) const {
    using Status = GroupFileResult::Status;
    if (slot < 0 || slot >= GroupCount()) return Outcome(Status::NoSuchGroup, path);
    if (const FileStatus st = WriteWholeFile(path, EncodeGroupFile(groups_[size_t(slot)])); !st)
        return Outcome(
            Status::WriteFailed, path,
            QStringLiteral("Не удалось записать файл группы\n%1\n%2").arg(Shown(path), st.reason));
    return Outcome(Status::Done, path);
}

// Reads the fixed record first to learn how many points are announced, then the points. The group
// joins the list only after every point has passed the checks, so a refused file changes nothing.
GroupFileResult GroopCompare::LoadGroupFile(const QString& path) {
    using Status = GroupFileResult::Status;
    if (GroupCount() >= kMaxGroups) return Outcome(Status::Full, path);
    if (!QFileInfo::exists(path)) return Outcome(Status::Missing, path);

    const auto readFailed = [&](const QFile& file) {
        return Outcome(Status::ReadFailed, path,
                       QStringLiteral("Не удалось прочитать файл группы\n%1\n%2")
                           .arg(Shown(path), file.errorString()));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return readFailed(file);
    QByteArray bytes = file.read(GroupRecord::kSize);
    // A failed read can also return few bytes, so the error is tested before the length; otherwise
    // a device fault would be reported as a wrong kind of file.
    if (file.error() != QFileDevice::NoError) return readFailed(file);
    if (bytes.size() < GroupRecord::kSize)
        return Outcome(Status::NotGroupFile, path,
                       QStringLiteral("Файл %1 не является файлом группы").arg(Shown(path)));
    // Read the announced points, but no more than the file holds.
    const qint64 announced = qint64(DecodeGroupFile(bytes)->declaredPoints) * GroupPoint::kSize;
    // If 10 points are announced and 7 are there, only 7 are read; bytes beyond the announced
    // points are ignored.
    const qint64 rest = std::clamp<qint64>(file.size() - GroupRecord::kSize, 0, announced);
    bytes += file.read(rest);
    if (file.error() != QFileDevice::NoError) return readFailed(file);

    DecodedGroupFile decoded = *DecodeGroupFile(bytes);
    const int got = decoded.group.PointCount();
    for (int i = 0; i < got; ++i) {
        const GroupPoint& p = decoded.group.Points[size_t(i)];
        const auto refused = [&](const QString& what) {
            return Outcome(Status::BadValues, path,
                           QStringLiteral("Файл группы %1 поврежден: в точке %2 %3. "
                                          "Группа не загружена.")
                               .arg(Shown(path))
                               .arg(i + 1)
                               .arg(what));
        };
        // Tested before the sign, because NaN is not less than 0 and would pass that check.
        if (!std::isfinite(p.HardnessValue) || !std::isfinite(p.PositionX) ||
            !std::isfinite(p.PositionY) || !std::isfinite(p.Radius))
            return refused(QStringLiteral("записано не число"));
        // Distances are measured from the surface inward.
        if (p.PositionX < 0) return refused(QStringLiteral("записана отрицательная дистанция"));
    }
    // Added before the count is compared, so a shortened file still gives the points it has and
    // the status reports the loss.
    groups_.push_back(std::move(decoded.group));
    if (got < decoded.declaredPoints)
        return Outcome(Status::Truncated, path,
                       QStringLiteral("Файл группы %1 поврежден: точек в нем %2 вместо %3. "
                                      "Загружены имеющиеся точки.")
                           .arg(Shown(path))
                           .arg(got)
                           .arg(decoded.declaredPoints));
    return Outcome(Status::Done, path);
}

QString GroopCompare::DefaultGroupName() const {
    // Numbered by the present count: with two groups in the list the proposal is "Группа 3".
    return QStringLiteral("Группа ") + QString::number(GroupCount() + 1);
}

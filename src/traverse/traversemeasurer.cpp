/*
 * Measures the points of a traverse one after another and turns the measured ones into a hardness
 * profile, a depth and a group file. Nothing here waits for the camera: a begin call asks for a
 * frame, and the matching poll call is repeated until it gives an answer. BeginSeries has to come
 * first, since it clears the shared result and settles the group name that the frame files and the
 * group file are built from. Point and sharpness requests go through the same camera, so one must
 * be answered before the next is made. EndSeries works only from the results that PollPoint has
 * gathered.
 */
#include "traversemeasurer.h"

#include <QDateTime>
#include <QDir>
#include <cmath>

#include "appfolder.h"
#include "autooutline.h"
#include "filestore.h"
#include "groupdialogs.h"
#include "grouprecord.h"
#include "hardness.h"
#include "imagefiles.h"
#include "indentdetector.h"
#include "journal.h"
#include "records.h"
#include "toolmode.h"

// Sums the squared brightness steps to the right and lower neighbours and divides by the number of
// pixels visited. For a 640 x 480 frame x runs 160 to 478 and y 120 to 358, which makes 319 * 239
// = 76241 terms; the last column and row serve only as neighbours.
double FrameSharpness(const QImage& frame) {
    if (frame.isNull()) return 0;
    const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
    const int x0 = grey.width() / 4, x1 = grey.width() * 3 / 4;
    const int y0 = grey.height() / 4, y1 = grey.height() * 3 / 4;
    double sum = 0;
    qint64 n = 0;
    for (int y = y0; y + 1 < y1; ++y) {
        const uchar* row = grey.constScanLine(y);
        const uchar* below = grey.constScanLine(y + 1);
        for (int x = x0; x + 1 < x1; ++x) {
            const int gx = row[x + 1] - row[x];
            const int gy = below[x] - row[x];
            sum += gx * gx + gy * gy;
            ++n;
        }
    }
    // A frame less than 3 pixels wide or high gives the loops nothing to visit, and this keeps the
    // division from being by zero.
    return n > 0 ? sum / double(n) : 0;
}

QString TraverseFrameName(const QString& groupName, int column, int row) {
    return QStringLiteral("%1 X%2 Y%3.jpg").arg(groupName).arg(column).arg(row);
}

QString DefaultTraverseName() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

// The name is read from the member settings_, not from the parameter, which has been moved from by
// then. This relies on settings_ being declared before givenName_ in the class.
TraverseMeasurer::TraverseMeasurer(TraverseCamera& camera, TraverseSettings settings,
                                   MeasurementRecorder& recorder)
    : camera_(camera),
      settings_(std::move(settings)),
      recorder_(recorder),
      givenName_(settings_.groupName.trimmed()) {}

void TraverseMeasurer::BeginSeries(const std::vector<TraversePoint>& points, const QString& name) {
    result_ = {};
    // The fallback is givenName_ because settings_.groupName is overwritten here. Were it read
    // back instead, a second unnamed series would take over the date and time of the first.
    settings_.groupName = !name.trimmed().isEmpty() ? name.trimmed()
                          : !givenName_.isEmpty()   ? givenName_
                                                    : DefaultTraverseName();
    result_.points.reserve(points.size());
}

void TraverseMeasurer::BeginPoint(const TraversePoint& point) {
    current_ = point;
    camera_.RequestFrame();
}

// Pending leaves the result untouched, so the call can be repeated. Any other verdict has appended
// one entry for the current point, so polling ends there. The whole measurement, files included,
// runs inside the call that receives the frame.
PointVerdict TraverseMeasurer::PollPoint() {
    QImage frame;
    switch (camera_.PollFrame(frame)) {
        case TraverseCamera::Poll::Waiting:
            return PointVerdict::Pending;
        case TraverseCamera::Poll::Failed: {
            PointResult refused{current_};
            refused.reason = QStringLiteral("нет кадра");
            result_.points.push_back(refused);
            return PointVerdict::Refused;
        }
        case TraverseCamera::Poll::Frame:
            break;
    }
    result_.points.push_back(Measure(frame, current_));
    return result_.points.back().measured ? PointVerdict::Measured : PointVerdict::Refused;
}

void TraverseMeasurer::BeginSharpness() { camera_.RequestFrame(); }

// True means that the wait is over, not that a frame came. A failed request gives -1, which no
// real frame can, as a mean of squares is at least 0.
bool TraverseMeasurer::PollSharpness(double& sharpness) {
    QImage frame;
    switch (camera_.PollFrame(frame)) {
        case TraverseCamera::Poll::Waiting:
            return false;
        case TraverseCamera::Poll::Failed:
            sharpness = -1;
            return true;
        case TraverseCamera::Poll::Frame:
            sharpness = FrameSharpness(frame);
            return true;
    }
    return true;
}

TraverseMeasurer::PointResult TraverseMeasurer::Measure(const QImage& frame,
                                                        const TraversePoint& point) {
    PointResult r{point};
    // The indentation nearest the centre: the detector grows its search from there.
    const QPointF centre((frame.width() - 1) / 2.0, (frame.height() - 1) / 2.0);
    const IndentDetection detection = DetectIndentation(frame, centre, IndentShape::SquarePyramid);
    if (!detection.found) {
        r.reason = detection.reason.isEmpty() ? QStringLiteral("не найдено") : detection.reason;
        return r;
    }
    // A confidence equal to the minimum passes: with the default of 0.6, 0.6 is measured and 0.59
    // refused.
    if (detection.confidence < settings_.minConfidence) {
        r.reason = DetectionStatusText(detection);
        return r;
    }
    AutoOutline outline;
    outline.Start(kToolQuadratic, detection);
    const std::optional<Measurement> measurement = outline.Accept();
    if (!measurement) {
        r.reason = QStringLiteral("не найдено");
        return r;
    }
    // As the operator's "Да": the result box is not asked for, a refusal of the filter refuses.
    const MeasureSettings measure{settings_.loads, settings_.scales, settings_.filterOn, false, 0};
    const MeasureResult result = ComputeMeasurement(*measurement, measure);
    // The record is dereferenced further down, so a result without one is refused even when no
    // stop is reported.
    if (result.stop != MeasureStop::None || !result.measured) {
        r.reason = result.box ? result.box->text : QStringLiteral("не измерено");
        return r;
    }

    const QString imageFolder = AppFile(settings_.appFolder, QStringLiteral("Image"));
    QDir().mkpath(imageFolder);
    const QString frameFile =
        QDir(imageFolder).filePath(TraverseFrameName(settings_.groupName, point.column, point.row));
    // The image is saved before the record because the journal entry carries its path. A failed
    // save only leaves that path empty; the point is still measured.
    if (SaveImageFile(frame, frameFile)) r.frameFile = frameFile;

    JournalEntry made;
    made.madeAt = QDateTime::currentDateTime();
    made.loadKgf = result.loadKgf.value_or(0);
    if (const ScaleEntry* scale = SelectedScale(settings_.scales)) made.scaleName = scale->name;
    made.umPerPixel = result.scaleFactor.value_or(0);
    made.imageFile = r.frameFile;
    made.tool = JournalToolName(result.measured->kind, true);
    made.place = JournalPlace{point.column, point.row, point.xUm, point.yUm};
    made.particulars = settings_.particulars;
    const MeasurementRecorder::Outcome stored =
        recorder_.Record(result.measured->kind, EncodedRecord(*result.measured), made);
    // A record that could not be stored refuses the point, while a journal error alone is reported
    // and the point still counts as measured.
    if (!stored.stored) {
        r.reason = stored.error;
        if (onError) onError(stored.error);
        return r;
    }
    if (!stored.journalError.isEmpty() && onError) onError(stored.journalError);
    r.measured = true;
    r.hardnessHv = std::get<QuadraticRecord>(result.measured->record).hardness;
    return r;
}

void TraverseMeasurer::EndSeries(bool stopped) {
    result_.stopped = stopped;
    std::vector<GroupPoint> points;
    for (const PointResult& p : result_.points) {
        if (!p.measured) continue;
        GroupPoint g;
        g.HardnessValue = float(p.hardnessHv);
        // The position keeps its sign and the radius drops it: a point at -150 um gets PositionX
        // -150 and Radius 150.
        g.PositionX = float(p.point.distanceUm);
        g.Radius = float(std::abs(p.point.distanceUm));
        points.push_back(g);
    }
    // The limit needs the profile and the depth needs both, and all of it must be done before the
    // points are moved into the group record below.
    result_.profile = DepthProfile(points);
    result_.limitHv = DepthLimit(settings_.depth, result_.profile);
    result_.depth = result_.limitHv ? EvaluateDepth(result_.profile, *result_.limitHv)
                                    : DepthResult{DepthResult::Status::NoLimit};
    // With no point measured, no file is written and both groupFile and groupError stay empty.
    if (!points.empty()) {
        GroupRecord group;
        // Only the name inside the record is fitted; the file name uses the group name in full.
        group.Name = FitGroupName(settings_.groupName);
        group.Points = std::move(points);
        const QString folder = AppFile(settings_.appFolder, kGroupDataFolder);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(settings_.groupName + QStringLiteral(".phg"));
        if (const FileStatus written = WriteWholeFile(path, EncodeGroupFile(group)))
            result_.groupFile = path;
        else
            result_.groupError = QStringLiteral("Не удалось записать файл группы %1")
                                     .arg(QDir::toNativeSeparators(path));
    }
    if (onSeriesEnd) onSeriesEnd(result_);
}

/*
 * Finds the V4L2 nodes that can capture, opens one through libv4l2 and streams its pictures as
 * QImage frames. Open must come first: it fills the lists of sizes, inputs and standards and
 * learns which switches the driver has, and the later calls index into those lists. StartStreaming
 * agrees on an RGB24 format, maps the driver's buffers and queues them; NextFrame then takes one
 * buffer at a time, copies it out and queues it again. A non-empty buffers_ is what marks a
 * running stream, and fd_ of -1 marks a closed device. Picture settings go straight to the driver
 * through the control mapping, with no copy kept here.
 */
#include "v4l2camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "v4l2mapping.h"

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A name with no number after the five letters counts as 0, because toInt returns 0 when it fails.
int VideoNumber(const QString& name) { return name.mid(5).toInt(); }  // "video12" -> 12

}  // namespace

// The name is built from path_ because path has already been moved from. Both texts go into one
// arg call, so a "%2" inside a card name is not taken for the place of the path.
V4l2Camera::V4l2Camera(QString path, QString cardName) : path_(std::move(path)) {
    name_ = QStringLiteral("%1 (%2)").arg(cardName, path_);
}

V4l2Camera::~V4l2Camera() { Close(); }

// Each node is opened only long enough to ask for its capabilities, with plain system calls, since
// no format conversion is needed for that. The cameras returned are still closed.
VideoDeviceList V4l2Camera::Enumerate() {
    VideoDeviceList list;
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    QStringList names =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    // Sorted by number, because text order would put video10 before video2.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return VideoNumber(a) < VideoNumber(b); });
    for (const QString& name : names) {
        const QString path = QStringLiteral("/dev/") + name;
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // A node that cannot be opened, for example for lack of permission, is left out of the
        // list without a message.
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
            V4l2CanCapture(cap.capabilities, cap.device_caps))
            list.push_back(std::make_unique<V4l2Camera>(
                path, QString::fromUtf8(reinterpret_cast<const char*>(cap.card))));
        ::close(fd);
    }
    return list;
}

// Repeats a call that a signal interrupted. On any other failure errno still holds the cause when
// this returns, and the callers read it from there.
int V4l2Camera::Ioctl(unsigned long request, void* arg) const {
    int r;
    do {
        r = v4l2_ioctl(fd_, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Does nothing on a device that is already open. The queries below run in a fixed order where one
// feeds the next: the best native format decides which frame sizes are asked for. Apart from the
// capability check, a query that fails only leaves its list or flag empty and does not fail the
// opening.
bool V4l2Camera::Open(QString* error) {
    if (fd_ >= 0) return true;
    fd_ = v4l2_open(path_.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // Saved first, because the logging below may change errno.
        const int cause = errno;
        qCDebug(lcCamera).noquote() << path_ << "cannot be opened:" << ErrnoText(cause);
        if (error) *error = ErrnoText(cause);
        return false;
    }
    v4l2_capability cap{};
    // Close puts fd_ back to -1 here, so that a later Open starts afresh instead of taking the
    // device for an open one.
    if (Ioctl(VIDIOC_QUERYCAP, &cap) < 0 || !V4l2CanCapture(cap.capabilities, cap.device_caps)) {
        qCDebug(lcCamera).noquote() << path_ << "cannot capture video";
        if (error) *error = QStringLiteral("устройство не умеет захватывать видео");
        Close();
        return false;
    }
    driver_ = QString::fromUtf8(reinterpret_cast<const char*>(cap.driver));

    // Sizes of the best native format the conversion library can handle.
    uint32_t best = 0;
    // A negative rank means that no usable format has been found yet.
    int bestRank = -1;
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(VIDIOC_ENUM_FMT, &desc) < 0) break;
        // Emulated formats are the ones libv4l2 adds by conversion. Only the native ones tell
        // which sizes the sensor side delivers.
        if (desc.flags & V4L2_FMT_FLAG_EMULATED) continue;
        const int rank = V4l2FormatRank(desc.pixelformat);
        // A lower rank wins. A camera offering MJPEG (rank 6) and YUYV (rank 2) has its YUYV sizes
        // listed, in whichever order the driver names the two.
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = desc.pixelformat;
            bestRank = rank;
        }
    }
    std::vector<V4l2FrameSizeSpan> spans;
    // Without a usable format the loop does not run at all, and the sizes come from the fallback
    // below.
    for (uint32_t i = 0; bestRank >= 0; ++i) {
        v4l2_frmsizeenum size{};
        size.index = i;
        size.pixel_format = best;
        if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
        V4l2FrameSizeSpan span;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            span.minWidth = size.discrete.width;
            span.minHeight = size.discrete.height;
        } else {
            // The maxima and steps are filled for ranges only; a discrete span keeps their
            // defaults and V4l2FrameSizes does not read them.
            span.discrete = false;
            span.minWidth = size.stepwise.min_width;
            span.maxWidth = size.stepwise.max_width;
            span.stepWidth = size.stepwise.step_width;
            span.minHeight = size.stepwise.min_height;
            span.maxHeight = size.stepwise.max_height;
            span.stepHeight = size.stepwise.step_height;
        }
        spans.push_back(span);
        // A range is a single answer that covers all sizes, so there is no second index to ask
        // for.
        if (!span.discrete) break;
    }
    sizes_ = V4l2FrameSizes(spans);
    if (sizes_.isEmpty()) {  // no enumeration: the current format's size
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(VIDIOC_G_FMT, &format) == 0)
            sizes_ << QSize(int(format.fmt.pix.width), int(format.fmt.pix.height));
    }

    // The lists are emptied first because the same object can be closed and opened again, and
    // entries would otherwise pile up.
    inputs_.clear();
    for (uint32_t i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Ioctl(VIDIOC_ENUMINPUT, &input) < 0) break;
        inputs_ << QString::fromUtf8(reinterpret_cast<const char*>(input.name));
    }
    // The two lists grow together: position i in standardNames_ belongs to the id at position i in
    // standards_.
    standards_.clear();
    standardNames_.clear();
    for (uint32_t i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (Ioctl(VIDIOC_ENUMSTD, &standard) < 0) break;
        standards_.push_back(standard.id);
        standardNames_ << QString::fromUtf8(reinterpret_cast<const char*>(standard.name));
    }

    v4l2_queryctrl flip{};
    flip.id = V4L2_CID_HFLIP;
    const bool h = Ioctl(VIDIOC_QUERYCTRL, &flip) == 0 && !(flip.flags & V4L2_CTRL_FLAG_DISABLED);
    flip = {};
    flip.id = V4L2_CID_VFLIP;
    const bool v = Ioctl(VIDIOC_QUERYCTRL, &flip) == 0 && !(flip.flags & V4L2_CTRL_FLAG_DISABLED);
    // Both directions are required, since SetMirror writes both controls.
    hasFlip_ = h && v;

    exposureMenuMask_ = 0;
    v4l2_queryctrl exposure{};
    exposure.id = V4L2_CID_EXPOSURE_AUTO;
    if (Ioctl(VIDIOC_QUERYCTRL, &exposure) == 0) {
        // Bit i stands for menu entry i, and the limit of 32 keeps the shift within the mask.
        // Drivers may leave gaps in a menu, so each entry is asked for: a camera with entries 1
        // and 3 gives 2 + 8 = 10.
        for (int32_t i = exposure.minimum; i <= exposure.maximum && i < 32; ++i) {
            v4l2_querymenu item{};
            item.id = V4L2_CID_EXPOSURE_AUTO;
            item.index = uint32_t(i);
            if (Ioctl(VIDIOC_QUERYMENU, &item) == 0) exposureMenuMask_ |= 1u << i;
        }
    }
    qCDebug(lcCamera).noquote() << "opened" << path_ << "driver" << driver_ << "native format"
                                << (bestRank >= 0 ? V4l2FourccText(best) : QStringLiteral("none"))
                                << "with" << sizes_.size() << "frame sizes," << inputs_.size()
                                << "inputs," << standards_.size() << "standards, flip" << hasFlip_;
    return true;
}

// The stream is stopped before the descriptor is closed, because stopping and releasing the
// buffers still need fd_. A repeated call finds nothing to do.
void V4l2Camera::Close() {
    StopStreaming();
    if (fd_ >= 0) {
        v4l2_close(fd_);
        qCDebug(lcCamera).noquote() << "closed" << path_;
    }
    fd_ = -1;
}

int V4l2Camera::PreferredSize() const {
    // 1280 x 960 or the largest size below it: a frame rate that keeps the preview fluid.
    int best = 0;
    // The sizes are sorted by rising area, so the last match is the largest. 1280 x 720 passes the
    // limit of 1228800 pixels, 1280 x 1024 with 1310720 does not. When every size is larger,
    // position 0, the smallest, remains.
    for (int i = 0; i < sizes_.size(); ++i)
        if (qint64(sizes_[i].width()) * sizes_[i].height() <= 1280 * 960) best = i;
    return best;
}

// If the driver does not answer, the first input is assumed, or -1 when the device has listed
// none.
int V4l2Camera::Input() const {
    int input = -1;
    if (fd_ < 0 || Ioctl(VIDIOC_G_INPUT, &input) < 0) return inputs_.isEmpty() ? -1 : 0;
    return input;
}

// The position serves directly as the driver's index, because Open enumerated the inputs from 0
// without gaps.
bool V4l2Camera::SetInput(int position) {
    if (fd_ < 0 || position < 0 || position >= inputs_.size()) return false;
    int input = position;
    return Ioctl(VIDIOC_S_INPUT, &input) == 0;
}

// A standard id is a set of bits, and a driver may report a narrower or wider set than the one it
// listed. An exact match is therefore looked for first, and only then an entry that shares a bit.
// With a single pass an overlapping entry earlier in the list could hide the exact one.
int V4l2Camera::Standard() const {
    v4l2_std_id id = 0;
    if (fd_ < 0 || Ioctl(VIDIOC_G_STD, &id) < 0) return -1;
    for (size_t i = 0; i < standards_.size(); ++i)
        if (standards_[i] == id) return int(i);
    for (size_t i = 0; i < standards_.size(); ++i)
        if (standards_[i] & id) return int(i);
    return -1;
}

bool V4l2Camera::SetStandard(int position) {
    if (fd_ < 0 || position < 0 || position >= int(standards_.size())) return false;
    v4l2_std_id id = standards_[size_t(position)];
    return Ioctl(VIDIOC_S_STD, &id) == 0;
}

// Opens the device if needed, then goes through format, buffers, mapping, queueing and start in
// the order V4L2 demands. It expects no buffers left from an earlier stream, because the new ones
// are appended to buffers_ and their positions must equal the driver's indices.
bool V4l2Camera::StartStreaming(QSize size, QString* error) {
    if (fd_ < 0 && !Open(error)) return false;
    // Takes the text of errno before the log and FreeBuffers can overwrite it. It also unmaps
    // whatever was mapped so far, so a failed start leaves buffers_ empty and NextFrame reports
    // Lost.
    auto fail = [&](const QString& what) {
        const QString text = what + QStringLiteral(": ") + ErrnoText(errno);
        qCDebug(lcCamera).noquote() << path_ << "cannot stream:" << text;
        if (error) *error = text;
        FreeBuffers();
        return false;
    };
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(size.width());
    format.fmt.pix.height = uint32_t(size.height());
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;  // converted by libv4lconvert when needed
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (Ioctl(VIDIOC_S_FMT, &format) < 0) return fail(QStringLiteral("формат кадра"));
    // VIDIOC_S_FMT may succeed and still put another format in the structure. This branch does not
    // use fail, as errno has no cause to tell here.
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
        qCDebug(lcCamera).noquote() << path_ << "cannot convert"
                                    << V4l2FourccText(format.fmt.pix.pixelformat) << "to RGB24";
        if (error)
            *error = QStringLiteral("формат %1 не преобразуется")
                         .arg(V4l2FourccText(format.fmt.pix.pixelformat));
        return false;
    }
    // The size is read back, since the driver may have chosen another one than was asked for.
    streamSize_ = QSize(int(format.fmt.pix.width), int(format.fmt.pix.height));
    // A line holds at least three bytes per pixel, whatever the driver reports: at 640 pixels a
    // reported 0 becomes 1920, while a padded 2048 stays.
    bytesPerLine_ = std::max(format.fmt.pix.bytesperline, format.fmt.pix.width * 3);

    v4l2_requestbuffers request{};
    // A request, not a promise: the driver writes back the number it grants, and the loop below
    // goes by that.
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
        return fail(QStringLiteral("буферы кадров"));
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Ioctl(VIDIOC_QUERYBUF, &buffer) < 0) return fail(QStringLiteral("буфер кадра"));
        // Mapped through libv4l2, because with conversion the memory handed out may be the
        // library's own and not the driver's.
        void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                buffer.m.offset);
        if (start == MAP_FAILED) return fail(QStringLiteral("отображение буфера"));
        // Recorded before it is queued, so that fail unmaps this buffer too if the queueing is
        // refused.
        buffers_.push_back({start, buffer.length});
        if (Ioctl(VIDIOC_QBUF, &buffer) < 0) return fail(QStringLiteral("очередь буферов"));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Started only once every buffer is queued, so the driver has somewhere to put the first
    // frames.
    if (Ioctl(VIDIOC_STREAMON, &type) < 0) return fail(QStringLiteral("запуск потока"));
    // With -1 the first frame of a stream is not compared with the numbering of the one before.
    lastSequence_ = -1;
    qCDebug(lcCamera).noquote() << path_ << "streaming" << FrameSizeText(streamSize_) << "RGB24,"
                                << bytesPerLine_ << "bytes per line," << buffers_.size()
                                << "buffers";
    return true;
}

// The mappings go first, since a driver may refuse to release buffers that are still mapped. The
// request with a count of 0 then frees them on the driver's side, which lets a new format be set
// later.
void V4l2Camera::FreeBuffers() {
    for (const Buffer& b : buffers_) v4l2_munmap(b.start, b.length);
    if (!buffers_.empty() && fd_ >= 0) {
        v4l2_requestbuffers request{};
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        Ioctl(VIDIOC_REQBUFS, &request);
    }
    buffers_.clear();
}

// VIDIOC_STREAMOFF comes before the unmapping, so that the driver no longer fills the buffers when
// they go.
void V4l2Camera::StopStreaming() {
    if (buffers_.empty()) return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(VIDIOC_STREAMOFF, &type);
    FreeBuffers();
    qCDebug(lcCamera).noquote() << path_ << "streaming stopped";
}

// Waits at most timeoutMs for one buffer. Timeout means that this call brought no picture but the
// stream goes on; Lost means that the device is gone, cannot continue or was not streaming. The
// image is written only by V4l2FrameFromBuffer, so it keeps its content on both.
VideoDevice::FrameResult V4l2Camera::NextFrame(QImage& frame, int timeoutMs) {
    if (fd_ < 0 || buffers_.empty()) return FrameResult::Lost;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    // A signal that cuts the wait short counts as a timeout, and the caller may simply ask again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return FrameResult::Timeout;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        qCDebug(lcCamera).noquote()
            << path_ << "gone while streaming:"
            << (ready < 0 ? ErrnoText(errno) : QStringLiteral("poll error"));
        return FrameResult::Lost;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_DQBUF, &buffer) < 0) {
        // The descriptor is non-blocking, so a wake-up without a finished buffer ends here instead
        // of hanging.
        if (errno == EAGAIN) return FrameResult::Timeout;
        qCDebug(lcCamera).noquote() << path_ << "cannot dequeue a frame:" << ErrnoText(errno);
        return FrameResult::Lost;
    }
    // The driver numbers the frames it captures: a gap is frames it dropped.
    if (lastSequence_ >= 0 && qint64(buffer.sequence) > lastSequence_ + 1)
        qCDebug(lcCamera).noquote()
            << path_ << "dropped" << qint64(buffer.sequence) - lastSequence_ - 1 << "frames";
    // Frame 7 after frame 4 logs 7 - 4 - 1 = 2 dropped frames. The number is stored before the
    // content is checked, so a damaged frame does not show up again as a gap.
    lastSequence_ = qint64(buffer.sequence);
    // Only a whole picture is a frame: a damaged, short, empty or overlong buffer is dropped, and
    // the frame keeps what it held (the caller shows and saves nothing of this one).
    bool whole = false;
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) {
        qCDebug(lcCamera).noquote()
            << path_ << "frame" << buffer.sequence << "dropped: marked as damaged by the driver";
    } else if (buffer.index >= buffers_.size()) {
        qCDebug(lcCamera).noquote()
            << path_ << "frame" << buffer.sequence << "dropped: unknown buffer" << buffer.index;
    } else {
        const Buffer& mapped = buffers_[buffer.index];
        const V4l2Fill fill =
            V4l2FrameFromBuffer(static_cast<const uint8_t*>(mapped.start), buffer.bytesused,
                                mapped.length, streamSize_, bytesPerLine_, frame);
        whole = fill == V4l2Fill::Whole;
        if (!whole)
            qCDebug(lcCamera).noquote()
                << path_ << "frame" << buffer.sequence << "dropped:" << V4l2FillText(fill) << "("
                << buffer.bytesused << "bytes of" << V4l2FrameBytes(streamSize_, bytesPerLine_)
                << "needed, buffer of" << mapped.length << ")";
    }
    // Queued again for bad frames as well, or the driver would run out of buffers. It must follow
    // the copy, because the driver may overwrite a buffer as soon as it has it back.
    const bool requeued = Ioctl(VIDIOC_QBUF, &buffer) == 0;
    if (!requeued) {
        qCDebug(lcCamera).noquote() << path_ << "cannot requeue a buffer:" << ErrnoText(errno);
        return FrameResult::Lost;
    }
    // A dropped picture is reported as Timeout, since the stream itself is still running.
    return whole ? FrameResult::Frame : FrameResult::Timeout;
}

double V4l2Camera::FramePeriodMs() const {
    if (fd_ < 0) return 0;
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    uint32_t numerator = 0, denominator = 0;
    // Drivers without the time-per-frame capability leave both numbers at 0, which
    // V4l2FramePeriodMs reads as unknown.
    if (Ioctl(VIDIOC_G_PARM, &parameters) == 0 &&
        (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        numerator = parameters.parm.capture.timeperframe.numerator;
        denominator = parameters.parm.capture.timeperframe.denominator;
    }
    // A manual exposure longer than the interval slows the camera down. An automatic one is the
    // camera's own choice: the engine sees it in the stream's frame times.
    int32_t mode = 0, exposure = 0;
    const bool automatic = ReadControl(V4L2_CID_EXPOSURE_AUTO, &mode) &&
                           V4l2AutoFromValue(V4L2_CID_EXPOSURE_AUTO, mode);
    // An automatic or unreadable exposure is passed on as 0, so that only the frame interval
    // counts.
    if (automatic || !ReadControl(V4L2_CID_EXPOSURE_ABSOLUTE, &exposure)) exposure = 0;
    return V4l2FramePeriodMs(numerator, denominator, exposure);
}

// On failure the target is left untouched; Setting relies on this to keep a default in place.
bool V4l2Camera::ReadControl(uint32_t cid, int32_t* value) const {
    v4l2_control control{};
    control.id = cid;
    if (Ioctl(VIDIOC_G_CTRL, &control) < 0) return false;
    *value = control.value;
    return true;
}

bool V4l2Camera::WriteControl(uint32_t cid, int32_t value) const {
    v4l2_control control{};
    control.id = cid;
    control.value = value;
    return Ioctl(VIDIOC_S_CTRL, &control) == 0;
}

// A setting without a mapping, on a closed device or with a disabled control, comes back as the
// default SettingState.
SettingState V4l2Camera::Setting(SettingKind kind, int index) const {
    SettingState s;
    const V4l2ControlMapping* m = V4l2ControlFor(kind, index);
    if (!m || fd_ < 0) return s;
    v4l2_queryctrl query{};
    query.id = m->cid;
    if (Ioctl(VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return s;
    // Preset with the driver's default, which is shown when the current value cannot be read.
    int32_t value = query.default_value;
    ReadControl(m->cid, &value);
    s.available = true;
    s.min = query.minimum;
    s.max = query.maximum;
    s.step = V4l2Step(query.step);
    s.defaultValue = query.default_value;
    s.value = value;
    int32_t automatic = 0;
    // The switch is offered only if the driver really answers for it, because the table names
    // switches that many cameras lack.
    if (m->autoCid && ReadControl(m->autoCid, &automatic)) {
        s.autoAvailable = true;
        s.automatic = V4l2AutoFromValue(m->autoCid, automatic);
    }
    return s;
}

// A reset to default comes first and ignores both automatic and value; it leaves the automatic
// switch as it is.
bool V4l2Camera::SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                            int value) {
    const V4l2ControlMapping* m = V4l2ControlFor(kind, index);
    if (!m || fd_ < 0) return false;
    if (toDefault) {
        v4l2_queryctrl query{};
        query.id = m->cid;
        return Ioctl(VIDIOC_QUERYCTRL, &query) == 0 && WriteControl(m->cid, query.default_value);
    }
    // The switch is written before the value, since drivers commonly refuse or ignore a manual
    // value while the automatic is on.
    if (m->autoCid)
        WriteControl(m->autoCid, V4l2AutoValue(m->autoCid, automatic, exposureMenuMask_));
    // With the automatic on, the value is not written. A setting without a switch falls through
    // and takes the value even if automatic was asked for.
    if (automatic && m->autoCid) return true;
    return WriteControl(m->cid, value);
}

// The horizontal flip is written only after the vertical one has succeeded.
bool V4l2Camera::SetMirror(bool topDown, bool leftRight) {
    if (!hasFlip_ || fd_ < 0) return false;
    return WriteControl(V4L2_CID_VFLIP, topDown ? 1 : 0) &&
           WriteControl(V4L2_CID_HFLIP, leftRight ? 1 : 0);
}

QString V4l2Camera::Description() const {
    return QStringLiteral("%1\nДрайвер: %2\nРазмеров кадра: %3")
        .arg(name_, driver_)
        .arg(sizes_.size());
}

/*
 * Leaves device enumeration to V4l2Camera and turns frame sizes into text.
 */
#include "videodevice.h"

#include "v4l2camera.h"

Q_LOGGING_CATEGORY(lcCamera, "hardness.camera", QtWarningMsg)

VideoDeviceList EnumerateVideoDevices() { return V4l2Camera::Enumerate(); }

QString FrameSizeText(QSize size) {
    // No validity check: a default-constructed QSize gives "-1 x -1".
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

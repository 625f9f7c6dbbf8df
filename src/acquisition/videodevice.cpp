/*
 * Builds the device list with the simulated camera always last, so callers never get an empty one,
 * and formats frame sizes.
 */
#include "videodevice.h"

#include "simulatedcamera.h"
#include "v4l2camera.h"

Q_LOGGING_CATEGORY(lcCamera, "hardness.camera", QtWarningMsg)

VideoDeviceList EnumerateVideoDevices() {
    VideoDeviceList list = V4l2Camera::Enumerate();
    list.push_back(std::make_unique<SimulatedCamera>());
    return list;
}

QString FrameSizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

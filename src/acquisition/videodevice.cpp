#include "videodevice.h"

#include "simulatedcamera.h"
#include "v4l2camera.h"

VideoDeviceList EnumerateVideoDevices() {
    VideoDeviceList list = V4l2Camera::Enumerate();
    list.push_back(std::make_unique<SimulatedCamera>());
    return list;
}

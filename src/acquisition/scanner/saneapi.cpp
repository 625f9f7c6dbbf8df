/*
 * Forwards the scanner interface to libsane one call at a time and hands back its status
 * unchanged, so the caller judges every failure.
 */
#include "saneapi.h"

SANE_Status LibSaneApi::Init() {
    SANE_Int version = 0;
    // The version libsane reports is dropped. With no authorisation callback, a device that asks
    // for a user name and password gets no answer from here.
    return sane_init(&version, nullptr);
}

void LibSaneApi::Exit() { sane_exit(); }

SANE_Status LibSaneApi::GetDevices(const SANE_Device*** devices) {
    // SANE_FALSE means "not only local devices", so scanners reached over the network are listed
    // too.
    return sane_get_devices(devices, SANE_FALSE);
}

SANE_Status LibSaneApi::Open(const char* name, SANE_Handle* handle) {
    return sane_open(name, handle);
}

void LibSaneApi::Close(SANE_Handle handle) { sane_close(handle); }

const SANE_Option_Descriptor* LibSaneApi::OptionDescriptor(SANE_Handle handle, SANE_Int option) {
    return sane_get_option_descriptor(handle, option);
}

SANE_Status LibSaneApi::ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                      void* value, SANE_Int* info) {
    return sane_control_option(handle, option, action, value, info);
}

SANE_Status LibSaneApi::Start(SANE_Handle handle) { return sane_start(handle); }

SANE_Status LibSaneApi::GetParameters(SANE_Handle handle, SANE_Parameters* parameters) {
    return sane_get_parameters(handle, parameters);
}

SANE_Status LibSaneApi::Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                             SANE_Int* length) {
    return sane_read(handle, data, maxLength, length);
}

void LibSaneApi::Cancel(SANE_Handle handle) { sane_cancel(handle); }

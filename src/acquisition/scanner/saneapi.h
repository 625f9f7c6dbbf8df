#pragma once

#include <sane/sane.h>

#include <string>

// The SANE entry points the scanner layer calls, behind an interface so that the acquisition
// logic can run against libsane in the scanner helper (HelperSaneApi) or against a scripted device.
// Every call runs on the caller's thread; Cancel may be called between two Read calls.
class SaneApi {
  public:
    virtual ~SaneApi() = default;

    virtual SANE_Status Init() = 0;
    virtual void Exit() = 0;
    // The list stays valid until the next GetDevices or Exit.
    virtual SANE_Status GetDevices(const SANE_Device*** devices) = 0;
    virtual SANE_Status Open(const char* name, SANE_Handle* handle) = 0;
    virtual void Close(SANE_Handle handle) = 0;
    // Null past the last option.
    virtual const SANE_Option_Descriptor* OptionDescriptor(SANE_Handle handle, SANE_Int option) = 0;
    virtual SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                      void* value, SANE_Int* info) = 0;
    virtual SANE_Status Start(SANE_Handle handle) = 0;
    virtual SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) = 0;
    virtual SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                             SANE_Int* length) = 0;
    virtual void Cancel(SANE_Handle handle) = 0;

    // Why the last call failed when SANE itself did not answer (the helper process that runs it
    // died or went silent): Russian text in UTF-8 naming the scanner; empty otherwise.
    virtual std::string LinkFailure() const { return {}; }
};

// libsane itself: the backends named in dll.conf of SANE_CONFIG_DIR (or /etc/sane.d). Used by the
// scanner helper (hardness-scan) only: the program never loads libsane.
class LibSaneApi : public SaneApi {
  public:
    SANE_Status Init() override;
    void Exit() override;
    SANE_Status GetDevices(const SANE_Device*** devices) override;
    SANE_Status Open(const char* name, SANE_Handle* handle) override;
    void Close(SANE_Handle handle) override;
    const SANE_Option_Descriptor* OptionDescriptor(SANE_Handle handle, SANE_Int option) override;
    SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                              SANE_Int* info) override;
    SANE_Status Start(SANE_Handle handle) override;
    SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) override;
    SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                     SANE_Int* length) override;
    void Cancel(SANE_Handle handle) override;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "helpersaneapi.h"

// A private SANE configuration naming only SANE's own `test` backend: dll.conf and test.conf are
// written to a folder of the test process's own, and SANE_CONFIG_DIR points there for the scanner
// helpers started after it (the one built beside the program: HARDNESS_SCAN_HELPER names it).
// `options` are test.conf lines ("mode Color", "depth 16", ...) added after the backend's
// defaults; a helper reads them when it opens its SANE session.
class SaneTestConfig {
  public:
    explicit SaneTestConfig(const QByteArray& options = {});
    static QString Path();
};

// SANE through the real helper, with hooks: counts the calls that matter to the tests and lets a
// test act before a given sane_start (to turn the test backend's reads into an error in the
// middle of a run).
class ObservedSaneApi : public HelperSaneApi {
  public:
    SANE_Status Init() override;
    SANE_Status Start(SANE_Handle handle) override;
    SANE_Status Open(const char* name, SANE_Handle* handle) override;
    void Close(SANE_Handle handle) override;
    void Cancel(SANE_Handle handle) override;
    SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                     SANE_Int* length) override;

    // Sets a string option of the open device by name.
    bool SetOption(SANE_Handle handle, const char* name, const char* value);

    int inits = 0;
    int starts = 0;
    int opens = 0;
    int closes = 0;
    int cancels = 0;
    std::function<void(SANE_Handle handle, int start)> beforeStart;  // start counts from 1
    // After a read that gave bytes of the frame of the given start.
    std::function<void(int start)> afterRead;
};

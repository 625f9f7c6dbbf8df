#pragma once

#include <QString>
#include <cerrno>

#include "filestore.h"

// While alive, every write made through the file store to a path containing `pathPart` fails at
// `step` with `code` (a full disk by default), as on a filesystem with no room left.
class FailingDisk {
  public:
    explicit FailingDisk(QString pathPart = {}, FileStep step = FileStep::Write,
                         int code = ENOSPC) {
        SetFileFaultHook([=](FileStep at, const QString& path) {
            return at == step && path.contains(pathPart) ? code : 0;
        });
    }
    ~FailingDisk() { SetFileFaultHook({}); }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
};

#include "capsave.h"

#include "filestore.h"

bool CapSave::Read() {
    const auto bytes = ReadFileHead(path_, kFileSize);
    if (!bytes) return false;
    record_.fill('\0');
    // Only the mirror switches mean anything; the reserved parts stay zero whatever the file holds.
    for (int i = 0; i < 2 && i < bytes->size(); ++i) record_[i] = (*bytes)[i] != 0 ? 1 : 0;
    return true;
}

FileStatus CapSave::Write() const { return WriteWholeFile(path_, record_); }

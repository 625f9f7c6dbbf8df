#pragma once

#include <QByteArray>
#include <QString>

#include "filestore.h"

// "Config/Capture.stp": 1288 bytes, of which only the first two are used (vertical and horizontal
// mirroring, 0 or 1); the rest is reserved and written as zero.
class CapSave {
  public:
    static constexpr int kFileSize = 1288;

    explicit CapSave(QString path = QString()) : path_(std::move(path)), record_(kFileSize, '\0') {}

    const QString& Path() const { return path_; }
    void SetPath(const QString& path) { path_ = path; }

    // Reads the bytes the file has (a shorter file fills only those); false when it is missing or
    // cannot be read, and the record stays as it was.
    bool Read();
    // Creates or replaces the file with the whole record.
    FileStatus Write() const;

    bool FlipVert() const { return record_[0] != 0; }
    bool FlipHor() const { return record_[1] != 0; }
    void SetFlipVert(bool on) { record_[0] = on ? 1 : 0; }
    void SetFlipHor(bool on) { record_[1] = on ? 1 : 0; }
    const QByteArray& Record() const { return record_; }

  private:
    QString path_;
    QByteArray record_;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh AppFolder for one test; its name holds Cyrillic letters so that every path the
// program builds goes through a non-ASCII folder.
// Makes a FIFO at the path (for files of ours that must never be waited on); false when it could
// not be made.
bool MakeFifo(const QString& path);

class TempAppFolder {
  public:
    TempAppFolder();
    QString Path() const { return path_; }  // with a trailing '/'
    QString File(const QString& relative) const;
    void Write(const QString& relative, const QByteArray& bytes) const;
    QByteArray Read(const QString& relative) const;

  private:
    QTemporaryDir dir_;
    QString path_;
};

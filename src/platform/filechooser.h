#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// File dialogs. Filters are written as "Description|patterns|Description|patterns", patterns
// separated by ';' (blanks around them allowed).
struct FileDialogRequest {
    QString title;
    QString filter;
    QString startFolder;
    int filterIndex = 1;           // 1-based position of the preselected filter
    bool confirmOverwrite = true;  // a save dialog asks before an existing file is chosen
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files;    // full paths, in the order chosen
    int filterIndex = 1;  // 1-based position of the filter in use when confirmed
};

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    virtual FileDialogResult OpenFiles(const FileDialogRequest& request, bool multiple) = 0;
    virtual FileDialogResult SaveFile(const FileDialogRequest& request) = 0;
};

// The filter list in QFileDialog's form: "Description (*.a *.b);;...".
QStringList ToQtFilters(const QString& filter);

class DialogFileChooser : public FileChooser {
  public:
    explicit DialogFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    FileDialogResult OpenFiles(const FileDialogRequest& request, bool multiple) override;
    FileDialogResult SaveFile(const FileDialogRequest& request) override;

  private:
    FileDialogResult Run(const FileDialogRequest& request, bool save, bool multiple);
    QWidget* parent_;
};

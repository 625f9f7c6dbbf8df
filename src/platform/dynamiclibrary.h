#pragma once

#include <QLibrary>
#include <QString>
#include <memory>

// Maps a library name as the program knows it ("Pelorix.DLL", "USMCDLL.dll") to this platform's
// file name ("libPelorix.so").
QString PlatformLibraryFileName(const QString& programName);

// A shared library loaded at run time, looked for in a given folder first and then along the
// system's normal search order.
class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    bool Load(const QString& programName, const QString& folder);
    bool IsLoaded() const { return library_ != nullptr; }
    QString FilePath() const;
    // nullptr when the library is not loaded or lacks the export.
    QFunctionPointer Resolve(const char* exportName) const;
    // Forgets the library; true when the system let it go (false also when none was loaded).
    bool Unload();

  private:
    std::unique_ptr<QLibrary> library_;
};

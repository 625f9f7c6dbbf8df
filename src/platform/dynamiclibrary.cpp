/*
 * Loads a shared library under the platform's own file name and resolves its exports; library_ is
 * set only while a load has succeeded.
 */
#include "dynamiclibrary.h"

#include <QDir>
#include <QFileInfo>

QString PlatformLibraryFileName(const QString& programName) {
    QString base = QFileInfo(programName).completeBaseName();
#if defined(Q_OS_WIN)
    return base + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("lib") + base + QStringLiteral(".dylib");
#else
    return QStringLiteral("lib") + base + QStringLiteral(".so");
#endif
}

DynamicLibrary::~DynamicLibrary() { Unload(); }

bool DynamicLibrary::Load(const QString& programName, const QString& folder) {
    // The previous library goes first, so a failed load leaves none loaded.
    Unload();
    const QString fileName = PlatformLibraryFileName(programName);
    const QString local = QDir(folder).filePath(fileName);
    auto library = std::make_unique<QLibrary>();
    // A bare file name, without a folder, leaves the search to the system.
    library->setFileName(QFileInfo::exists(local) ? local : fileName);
    if (!library->load()) return false;
    library_ = std::move(library);
    return true;
}

QString DynamicLibrary::FilePath() const { return library_ ? library_->fileName() : QString(); }

QFunctionPointer DynamicLibrary::Resolve(const char* exportName) const {
    return library_ ? library_->resolve(exportName) : nullptr;
}

bool DynamicLibrary::Unload() {
    if (!library_) return false;
    // Even if the system keeps the library mapped, the object forgets it; pointers obtained from
    // Resolve must not be used afterwards.
    const bool released = library_->unload();
    library_.reset();
    return released;
}

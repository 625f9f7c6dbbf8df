/*
 * Lists the program's working folders and creates those that do not exist.
 */
#include "workingfolders.h"

#include <QDir>

#include "appfolder.h"

QStringList WorkingFolderNames() {
    return {QStringLiteral("Groop"),      QStringLiteral("Groop/Template"),
            QStringLiteral("Groop/Data"), QStringLiteral("Config"),
            QStringLiteral("Data"),       QStringLiteral("Temp"),
            QStringLiteral("Image"),      QStringLiteral("Archives")};
}

void CreateWorkingFolders(const QString& appFolder) {
    for (const QString& name : WorkingFolderNames()) {
        const QString path = AppFile(appFolder, name);
        // mkdir makes a single level, so "Groop" must precede "Groop/Data" in the list. Its result
        // is ignored.
        if (!QDir(path).exists()) QDir().mkdir(path);
    }
}

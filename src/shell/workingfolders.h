#pragma once

#include <QString>
#include <QStringList>

// The working folders under AppFolder, parents before their subfolders.
QStringList WorkingFolderNames();

// Creates each missing folder (one level at a time); one that cannot be created is passed over.
void CreateWorkingFolders(const QString& appFolder);

#pragma once

#include <QString>

// Every file of the program lives under its AppFolder: the folder of the running program,
// held with a trailing '/'. Only the entry point works it out; everything else is given it.

QString AppFolderOfExecutable();

// Ensures the trailing separator.
QString NormalizeAppFolder(const QString& folder);

// AppFolder + a relative name; "Data/Quadratic.dat" and "Data\\Quadratic.dat" both work.
QString AppFile(const QString& appFolder, const QString& relative);

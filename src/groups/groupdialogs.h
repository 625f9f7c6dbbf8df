#pragma once

#include <QString>

#include "filechooser.h"

// The file dialogs of the group editor and the groups page, opened in AppFolder's group folders.

inline const QString kGroupDataFolder = QStringLiteral("Groop/Data");
inline const QString kGroupTemplateFolder = QStringLiteral("Groop/Template");

FileDialogRequest TemplateOpenRequest(const QString& appFolder);  // "Открытие файла шаблона"
FileDialogRequest TemplateSaveRequest(const QString& appFolder);  // "Сохранение шаблона"
// "Сохранение файла группы", proposing the group's name as the file name: characters that no file
// name may hold become "_", blanks around it and dots at its end go, and it is cut to fit a file
// name. A name with nothing left proposes none.
FileDialogRequest GroupSaveRequest(const QString& appFolder, const QString& groupName);
FileDialogRequest GroupLoadRequest(const QString& appFolder);  // "Загрузка группы", several files

// A chosen save name without an extension gets the dialog's default one ("msk", "phg").
QString WithDefaultExtension(const QString& path, const QString& extension);

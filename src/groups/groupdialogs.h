#pragma once

#include <QString>

#include "filechooser.h"

// The file dialogs of the group editor and the groups page, opened in AppFolder's group folders.

inline const QString kGroupDataFolder = QStringLiteral("Groop/Data");
inline const QString kGroupTemplateFolder = QStringLiteral("Groop/Template");

FileDialogRequest TemplateOpenRequest(const QString& appFolder);  // "Открытие файла шаблона"
FileDialogRequest TemplateSaveRequest(const QString& appFolder);  // "Сохранение шаблона"
FileDialogRequest GroupSaveRequest(const QString& appFolder);  // "Сохранение файла группы"
FileDialogRequest GroupLoadRequest(const QString& appFolder);  // "Загрузка группы", several files

// A chosen save name without an extension gets the dialog's default one ("msk", "phg").
QString WithDefaultExtension(const QString& path, const QString& extension);

#include "groupdialogs.h"

#include <QFileInfo>

#include "appfolder.h"

namespace {

FileDialogRequest Request(const QString& title, const QString& filter, const QString& folder) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.startFolder = folder;
    return request;
}

const QString kTemplateFilter = QStringLiteral("Файлы шаблонов (*.msk)|*.msk");

}  // namespace

FileDialogRequest TemplateOpenRequest(const QString& appFolder) {
    return Request(QStringLiteral("Открытие файла шаблона"), kTemplateFilter,
                   AppFile(appFolder, kGroupTemplateFolder));
}

FileDialogRequest TemplateSaveRequest(const QString& appFolder) {
    return Request(QStringLiteral("Сохранение шаблона"), kTemplateFilter,
                   AppFile(appFolder, kGroupTemplateFolder));
}

FileDialogRequest GroupSaveRequest(const QString& appFolder) {
    return Request(QStringLiteral("Сохранение файла группы"),
                   QStringLiteral("Файл группы (*.phg)|*.phg"),
                   AppFile(appFolder, kGroupDataFolder));
}

FileDialogRequest GroupLoadRequest(const QString& appFolder) {
    return Request(QStringLiteral("Загрузка группы"), QStringLiteral("Файлы группы (*.phg)|*.phg"),
                   AppFile(appFolder, kGroupDataFolder));
}

QString WithDefaultExtension(const QString& path, const QString& extension) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + extension;
}

/*
 * Builds the requests for the template and group file dialogs and makes file names fit for them.
 * The four request functions share one helper and differ in title, filter and start folder; saving
 * a group also proposes a file name inside that folder. Nothing is opened or written here, the
 * caller shows the dialog.
 */
#include "groupdialogs.h"

#include <QDir>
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

// The longest file name most file systems take, in bytes of UTF-8.
constexpr qsizetype kMaxFileNameBytes = 255;

// The group's name as a file name with the extension, or empty when nothing of it is left.
QString GroupFileName(const QString& groupName, const QString& extension) {
    QString name;
    name.reserve(groupName.size());
    for (const QChar c : groupName)
        name += c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c) ? QChar('_') : c;
    // For example "A/B. " has become "A_B. " by now; trimming gives "A_B.", and the loop below
    // takes the dot off.
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    const QString suffix = QLatin1Char('.') + extension;
    // The extension counts towards the limit: ".phg" leaves 251 bytes, so a name in two-byte
    // Cyrillic letters is cut to 125 of them. The cut can end on a dot or blank, hence the second
    // loop after it.
    while (!name.isEmpty() && (name + suffix).toUtf8().size() > kMaxFileNameBytes) {
        name.chop(1);
        // When the cut took the second half of a surrogate pair, the first half must go too.
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    }
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    return name.isEmpty() ? QString() : name + suffix;
}

}  // namespace

FileDialogRequest TemplateOpenRequest(const QString& appFolder) {
    return Request(QStringLiteral("Открытие файла шаблона"), kTemplateFilter,
                   AppFile(appFolder, kGroupTemplateFolder));
}

FileDialogRequest TemplateSaveRequest(const QString& appFolder) {
    return Request(QStringLiteral("Сохранение шаблона"), kTemplateFilter,
                   AppFile(appFolder, kGroupTemplateFolder));
}

FileDialogRequest GroupSaveRequest(const QString& appFolder, const QString& groupName) {
    const QString folder = AppFile(appFolder, kGroupDataFolder);
    const QString file = GroupFileName(groupName, QStringLiteral("phg"));
    // The dialog selects the proposed name in the start folder.
    return Request(QStringLiteral("Сохранение файла группы"),
                   QStringLiteral("Файл группы (*.phg)|*.phg"),
                   file.isEmpty() ? folder : QDir(folder).filePath(file));
}

FileDialogRequest GroupLoadRequest(const QString& appFolder) {
    return Request(QStringLiteral("Загрузка группы"), QStringLiteral("Файлы группы (*.phg)|*.phg"),
                   AppFile(appFolder, kGroupDataFolder));
}

QString WithDefaultExtension(const QString& path, const QString& extension) {
    // Any extension is kept, so "a.txt" stays and "a" becomes "a.msk". An empty path stays empty
    // instead of turning into ".msk".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + extension;
}

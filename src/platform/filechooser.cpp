/*
 * Shows Qt file dialogs for requests whose filters are written as '|'-separated pairs. Opening and
 * saving both go through Run, which converts the filters, sets up the dialog and maps the chosen
 * filter back to its 1-based position.
 */
#include "filechooser.h"

#include <QFileDialog>
#include <QRegularExpression>

QStringList ToQtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Takes description and patterns in pairs; a last part without a partner is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        QString description = parts[i];
        // Drops a pattern list already in the description so that it does not appear twice:
        // "Images (*.bmp)" with "*.bmp;*.png" becomes "Images (*.bmp *.png)".
        description.remove(QRegularExpression(QStringLiteral("\\s*\\(.*\\)\\s*$")));
        result << QStringLiteral("%1 (%2)").arg(description.trimmed(),
                                                patterns.join(QLatin1Char(' ')));
    }
    return result;
}

FileDialogResult DialogFileChooser::OpenFiles(const FileDialogRequest& request, bool multiple) {
    return Run(request, false, multiple);
}

FileDialogResult DialogFileChooser::SaveFile(const FileDialogRequest& request) {
    return Run(request, true, false);
}

FileDialogResult DialogFileChooser::Run(const FileDialogRequest& request, bool save,
                                        bool multiple) {
    QFileDialog dialog(parent_, request.title, request.startFolder);
    const QStringList filters = ToQtFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index outside the list leaves the dialog's own default selected.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    // Qt's own dialog speaks the program's language through the loaded translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (save && !request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    FileDialogResult result;
    // On cancel the result keeps its defaults: not accepted and no files.
    if (dialog.exec() != QDialog::Accepted) return result;
    result.accepted = true;
    result.files = dialog.selectedFiles();
    // indexOf gives -1 for a filter that is not in the list, which becomes 0 here and is then
    // raised to 1.
    result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filterIndex < 1) result.filterIndex = 1;
    return result;
}

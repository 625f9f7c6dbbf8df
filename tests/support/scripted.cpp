/*
 * Replaces message boxes and file dialogs in tests: each call is recorded first, then answered
 * from the front of a queue the test filled beforehand, so no window opens and no call waits.
 */
#include "scripted.h"

Prompter::Button ScriptedPrompter::Show(const QString& caption, const QString& text, Icon icon,
                                        Buttons buttons) {
    boxes.append({caption, text, icon, buttons});
    if (!answers.empty()) {
        const Button answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // A box that offers Yes is therefore confirmed unless the test queued another answer.
    return buttons.testFlag(Yes) ? Yes : Ok;
}

FileDialogResult ScriptedFileChooser::Next() {
    if (answers.empty()) return {};
    FileDialogResult result = answers.front();
    answers.pop_front();
    return result;
}

FileDialogResult ScriptedFileChooser::OpenFiles(const FileDialogRequest& request, bool isMultiple) {
    requests.append(request);
    multiple.append(isMultiple);
    return Next();
}

FileDialogResult ScriptedFileChooser::SaveFile(const FileDialogRequest& request) {
    requests.append(request);
    // Keeps multiple aligned index by index with requests.
    multiple.append(false);
    return Next();
}

FileDialogResult Chosen(const QStringList& files, int filterIndex) {
    FileDialogResult result;
    result.accepted = true;
    result.files = files;
    result.filterIndex = filterIndex;
    return result;
}

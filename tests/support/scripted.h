#pragma once

#include <QList>
#include <QString>
#include <deque>

#include "filechooser.h"
#include "prompter.h"

// Records every message box and answers with the queued buttons (then with the first button
// the box offers: Ok or Yes).
class ScriptedPrompter : public Prompter {
  public:
    struct Box {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    Button Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;

    std::deque<Button> answers;
    QList<Box> boxes;
};

// Answers file dialogs from a queue; an empty queue cancels. Records every request.
class ScriptedFileChooser : public FileChooser {
  public:
    FileDialogResult OpenFiles(const FileDialogRequest& request, bool multiple) override;
    FileDialogResult SaveFile(const FileDialogRequest& request) override;

    std::deque<FileDialogResult> answers;
    QList<FileDialogRequest> requests;
    QList<bool> multiple;

  private:
    FileDialogResult Next();
};

FileDialogResult Chosen(const QStringList& files, int filterIndex = 1);

#pragma once

#include <memory>

#include "mainform.h"
#include "scripted.h"
#include "tempappfolder.h"

// A main window in its own AppFolder with scripted message boxes and file dialogs.
struct MainFormFixture {
    TempAppFolder folder;
    ScriptedPrompter prompter;
    ScriptedFileChooser chooser;
    QList<int> progress;
    std::unique_ptr<TMainForm> form;

    TMainForm& Start() {
        form = std::make_unique<TMainForm>(
            folder.Path(),
            TMainForm::Services{prompter, chooser, [this](int v) { progress << v; }});
        return *form;
    }
};

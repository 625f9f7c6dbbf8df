#pragma once

#include <QImage>
#include <memory>

#include "imagefiles.h"
#include "loadtables.h"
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

    TMainForm::Services services{prompter, chooser, [this](int v) { progress << v; }, {}};

    TMainForm& Start() {
        // The colour dialog goes through the fixture's services, so a test may script it later.
        services.chooseColour = [this](const QColor& initial) -> std::optional<QColor> {
            return chooseColour ? chooseColour(initial) : std::nullopt;
        };
        form = std::make_unique<TMainForm>(folder.Path(), services);
        return *form;
    }
    std::function<std::optional<QColor>(const QColor&)> chooseColour;

    // The tables most window tests measure with: a load of 0.1 kgf and the scale "Объектив 40x"
    // of 0.25 µm per pixel.
    void WriteOneLoadAndScale() const {
        LoadTable loads;
        loads.loads[loads.count++] = 0.1f;
        folder.Write("Config/Strength.cfg", EncodeLoadTable(loads));
        ScaleTable scales;
        scales.entries[scales.count++] = {QStringLiteral("Объектив 40x"), 0.25f};
        folder.Write("Config/Scale.cfg", EncodeScaleTable(scales));
    }

    // A plain grey 800 x 600 picture in the AppFolder; its path.
    QString WriteGreyPicture() const {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(qRgb(150, 150, 155));
        const QString path = folder.File("Снимок.bmp");
        SaveImageFile(picture, path);
        return path;
    }
};

/*
 * Starts the Qt application, shows a splash while the main window is built and then runs the event
 * loop. Exceptions are caught at two levels: notify catches those thrown while an event is handled
 * and lets the loop go on, whereas the try in main catches those of start-up and ends the program.
 */
#include <QApplication>
#include <exception>

#include "appfolder.h"
#include "appsetup.h"
#include "filechooser.h"
#include "mainform.h"
#include "prompter.h"
#include "startform.h"

namespace {

MessageBoxPrompter* gPrompter = nullptr;

// Until main has set gPrompter, a local prompter shows the text.
void ShowException(const QString& text) {
    MessageBoxPrompter fallback;
    (gPrompter ? *gPrompter : fallback).Error(text);
}

// An exception escaping a handler is shown and the program goes on.
class HardnessApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowException(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            ShowException(QStringLiteral("Непредвиденная ошибка."));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    // Qt needs its application object before the first window, so it comes before the splash.
    HardnessApplication app(argc, argv);
    try {
        TStartFormH splash;
        splash.show();
        // Drawn at once, because the set-up that follows keeps the event loop from running.
        splash.repaint();
        QApplication::processEvents();

        InitialiseApplication(app);
        splash.SetProgress(10);
        QApplication::setApplicationName(QStringLiteral("Sciviro Kelvane 2.3"));

        MessageBoxPrompter prompter;
        gPrompter = &prompter;
        DialogFileChooser fileChooser;
        // Declared after the prompter, the chooser and the splash it uses, so it is destroyed
        // before them.
        TMainForm mainForm(AppFolderOfExecutable(),
                           {prompter, fileChooser, [&splash](int v) { splash.SetProgress(v); }});
        // The form needs both services to be built, so they can get it as parent only now.
        prompter.SetParent(&mainForm);
        fileChooser.SetParent(&mainForm);

        splash.SetProgress(100);
        splash.hide();
        splash.close();

        mainForm.showMaximized();
        const int code = QApplication::exec();
        gPrompter = nullptr;
        return code;
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Непредвиденная ошибка."));
    }
    return 0;
}

/*
 * Shows a help page from the program's resources in a non-modal window; the one window is reused,
 * and ShowHelp() also brings it forward when it is already open behind others.
 */
#include "helpform.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Справка"));
    setModal(false);
    resize(720, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("HelpBrowser");
    Browser->setOpenExternalLinks(true);
    Browser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    layout->addWidget(Browser);
}

void THelpForm::ShowHelp() {
    show();
    raise();
    activateWindow();
}

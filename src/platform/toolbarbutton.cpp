/*
 * Builds one flat, fixed-size toolbar button and appends it to the bar.
 */
#include "toolbarbutton.h"

#include <QIcon>
#include <QToolBar>
#include <QToolButton>

QToolButton* AddToolBarButton(QToolBar* bar, const QString& name, const QString& icon,
                              const QString& hint) {
    // The bar is the parent and deletes the button; the caller must not.
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(30, 30));
    button->setFixedSize(37, 36);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

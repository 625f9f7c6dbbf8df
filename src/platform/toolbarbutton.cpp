#include "toolbarbutton.h"

#include <QFile>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kIconSize = 30;

}  // namespace

QIcon ToolBarIcon(const QString& path) {
    // Given their sizes, the pictures are read when first drawn, and only the one drawn; without,
    // QIcon reads every picture of the icon when it is made.
    QIcon icon;
    icon.addFile(path, QSize(kIconSize, kIconSize));
    if (path.endsWith(QLatin1String(".png"))) {
        const QString twice = path.chopped(4) + QStringLiteral("@2x.png");
        if (QFile::exists(twice)) icon.addFile(twice, QSize(2 * kIconSize, 2 * kIconSize));
    }
    return icon;
}

QToolButton* AddToolBarButton(QToolBar* bar, const QString& name, const QString& icon,
                              const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(ToolBarIcon(icon));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(37, 36);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

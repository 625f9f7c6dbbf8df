#pragma once

#include <QString>

class QToolBar;
class QToolButton;

// A toolbar button of the program's look (a 30-pixel icon on a flat 37 x 36 button) with its
// object name and tool-tip, added at the toolbar's end.
QToolButton* AddToolBarButton(QToolBar* bar, const QString& name, const QString& icon,
                              const QString& hint);

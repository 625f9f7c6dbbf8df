#pragma once

#include <QString>

class QIcon;
class QToolBar;
class QToolButton;

// A toolbar button of the program's look (a 30-pixel icon on a flat 37 x 36 button) with its
// object name and tool-tip, added at the toolbar's end.
QToolButton* AddToolBarButton(QToolBar* bar, const QString& name, const QString& icon,
                              const QString& hint);
// The program's 30-pixel icon of a picture file (and its 60-pixel "@2x" twin for screens of twice
// the density, when there is one), read only when drawn.
QIcon ToolBarIcon(const QString& path);

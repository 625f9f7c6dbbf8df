/*
 * Builds the main window's toolbar from left to right in the constructor, then keeps its
 * tool-dependent parts in step with the window. Control goes in a circle: a click on a tool button
 * emits ToolChosen with that tool's mode, and ShowTool brings a mode back without emitting the
 * signal again. InsertAfterTools and BindShortcuts work on the finished toolbar, finding their
 * place and their buttons through the members the constructor filled.
 */
#include "maintoolbar.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include "toolbarbutton.h"
#include "toolmode.h"

namespace {

struct ToolSpec {
    int mode;
    const char* name;
    const char* icon;
    const char* hint;
};

// One row per mouse tool, in toolbar order. The constructor pairs row i with toolSlots[i], so a
// tool added, removed or moved here needs the same change there, and in the list of BindShortcuts
// if its key is to follow.
constexpr ToolSpec kTools[] = {
    {kToolPointer, "PointButton", ":/icons/tool-pointer.png", "Указка"},
    {kToolLine, "LineButton", ":/icons/tool-line.png", "Линейный промер"},
    {kToolQuadratic, "HVButton", ":/icons/tool-square.png",
     "Четырёхгранная пирамида с квадратным основанием"},
    {kToolTriangular, "HtrButton", ":/icons/tool-triangle.png",
     "Трёхгранная пирамида с основанием в виде равностороннего треугольника"},
    {kToolRhombic, "HromButton", ":/icons/tool-rhombus.png",
     "Четырёхгранная пирамида с ромбическим основанием"},
    {kToolBiCylindric, "HbclButton", ":/icons/tool-bicylinder.png", "Бицилиндрический наконечник"},
    {kToolBrinell, "HBButton", ":/icons/tool-brinell.png", "Твердость по Бринеллю"},
};

// Adds an empty drop-down list to the end of the bar, which takes ownership of it. Only the box is
// returned, not the toolbar action that holds it.
QComboBox* AddSelector(QToolBar* bar, const QString& name, int width, const QString& hint) {
    auto* box = new QComboBox(bar);
    box->setObjectName(name);
    box->setFixedWidth(width);
    box->setMaxVisibleItems(30);
    box->setToolTip(hint);
    bar->addWidget(box);
    return box;
}

}  // namespace

MainToolBar::MainToolBar(QWidget* parent) : QToolBar(QStringLiteral("Главная"), parent) {
    setObjectName("MainToolBar");
    setMovable(false);
    setFixedHeight(45);
    setIconSize(QSize(30, 30));

    VideoSource = AddToolBarButton(this, "VideoSource", ":/icons/camera.png", "Камера");
    ScanerBnt = AddToolBarButton(this, "ScanerBnt", ":/icons/twain.png", "TWAIN");
    ScanerBnt->setFixedSize(49, 36);
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
    PopupScan = new QMenu(ScanerBnt);
    TwainSetupItem = PopupScan->addAction(QStringLiteral("Настройка TWAIN"));
    SaveScanAsItem = PopupScan->addAction(QStringLiteral("Сохранить как..."));
    AutoNumberItem = PopupScan->addAction(QStringLiteral("Автонумерация"));
    AutoNumberItem->setCheckable(true);
    AutoNumberItem->setChecked(true);
    ScanerBnt->setMenu(PopupScan);
    // Splits the button: its main part still emits clicked, and only the arrow opens the menu.
    ScanerBnt->setPopupMode(QToolButton::MenuButtonPopup);
    addSeparator();

    AddButton =
        AddToolBarButton(this, "AddButton", ":/icons/image-open.png", "Открыть изображение");
    RemButton =
        AddToolBarButton(this, "RemButton", ":/icons/image-close.png", "Закрыть изображение");
    RemAllButton = AddToolBarButton(this, "RemAllButton", ":/icons/image-close-all.png",
                                    "Закрыть все изображения");
    addSeparator();

    toolGroup_ = new QButtonGroup(this);
    // Checking one tool unchecks the previous one. A click on the tool already checked leaves it
    // checked but still emits clicked, so ToolChosen can repeat the current mode.
    toolGroup_->setExclusive(true);
    // Addresses of the members the loop below fills: for example, row 2 of kTools, the square
    // pyramid, goes into HVButton.
    QToolButton** toolSlots[] = {&PointButton, &LineButton, &HVButton, &HtrButton,
                                 &HromButton,  &HbclButton, &HBButton};
    for (size_t i = 0; i < std::size(kTools); ++i) {
        const ToolSpec& tool = kTools[i];
        QToolButton* button = AddToolBarButton(this, tool.name, tool.icon, tool.hint);
        button->setCheckable(true);
        toolGroup_->addButton(button, tool.mode);
        *toolSlots[i] = button;
        const int mode = tool.mode;
        // Connected to clicked rather than toggled: setChecked from code stays silent, while the
        // click() of a shortcut counts as a user's click.
        connect(button, &QToolButton::clicked, this, [this, mode] { emit ToolChosen(mode); });
    }
    PointButton->setChecked(true);
    addSeparator();

    TestProc = AddToolBarButton(this, "TestProc", ":/icons/filter.png", "Фильтрация измерений");
    TestProc->setCheckable(true);
    InformBtn =
        AddToolBarButton(this, "InformBtn", ":/icons/info.png", "Информация о текущем измерении");
    InformBtn->setCheckable(true);
    InformBtn->setChecked(true);
    addSeparator();

    MastList = AddSelector(this, "MastList", 205, "Масштаб");
    PList = AddSelector(this, "PList", 94, "Нагрузка");
    // The ball selector, shown for Brinell only, under its own label.
    auto* ballLabel = new QLabel(QStringLiteral(" Шарик, мм "), this);
    ballLabel->setObjectName(QStringLiteral("BallLabel"));
    // The label's action is kept at once; the selector's has to be looked up at the end of the
    // constructor, because AddSelector returns only the box.
    ballLabelAction_ = addWidget(ballLabel);
    ComboBoxBr = AddSelector(this, "ComboBoxBr", 60, "Шарик, мм");
    ComboBoxBr->addItems({"10", "5", "2,5", "2", "1"});
    ComboBoxBr->setCurrentIndex(0);
    addSeparator();

    Particulars =
        AddToolBarButton(this, "Particulars", ":/icons/report.png", "Сведения об испытании");
    Laboratory = AddToolBarButton(this, "Laboratory", ":/icons/archive-open.png", "Лаборатория");
    SetLoading = AddToolBarButton(this, "SetLoading", ":/icons/settings.png", "Настройка");
    About = AddToolBarButton(this, "About", ":/icons/about.png", "О программе");
    ExitBtn = AddToolBarButton(this, "ExitBtn", ":/icons/exit.png", "Выход");

    // The ball selector is a toolbar widget: hiding it needs its toolbar action.
    for (QAction* action : actions())
        if (widgetForAction(action) == ComboBoxBr) ballAction_ = action;
    // Hidden from the start, since the pointer is the tool checked at first; ShowTool reveals both
    // for Brinell.
    ballAction_->setVisible(false);
    ballLabelAction_->setVisible(false);
}

void MainToolBar::ShowTool(int toolMode) {
    if (QAbstractButton* button = toolGroup_->button(toolMode)) button->setChecked(true);
    ballAction_->setVisible(toolMode == kToolBrinell);
    ballLabelAction_->setVisible(toolMode == kToolBrinell);
}

// Inserts before the action that follows HBButton, at first the separator closing the tool group.
// A second widget therefore lands to the left of the first. If no such action is found, before
// stays null and the widget goes to the end of the bar.
void MainToolBar::InsertAfterTools(QWidget* widget) {
    const QList<QAction*> all = actions();
    QAction* before = nullptr;
    for (int i = 0; i + 1 < all.size(); ++i)
        if (widgetForAction(all[i]) == HBButton) before = all[i + 1];
    insertWidget(before, widget);
}

// To be called once: a second call would make every key sequence ambiguous, so that activated is
// no longer emitted, and would append the keys to the tool-tips again.
void MainToolBar::BindShortcuts(QWidget* window) {
    const auto bind = [window](QAbstractButton* button, const QKeySequence& keys) {
        // The window owns the shortcut. It goes through click(), so a disabled button ignores its
        // keys and a tool button checks itself and emits ToolChosen as with the mouse.
        connect(new QShortcut(keys, window), &QShortcut::activated, button,
                &QAbstractButton::click);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(),
                                                         keys.toString(QKeySequence::NativeText)));
    };
    bind(AddButton, QKeySequence(Qt::CTRL | Qt::Key_O));
    bind(RemButton, QKeySequence(Qt::CTRL | Qt::Key_W));
    QToolButton* tools[] = {PointButton, LineButton, HVButton, HtrButton,
                            HromButton,  HbclButton, HBButton};
    // The digit key codes are consecutive: i = 0 gives Ctrl+1 for the pointer, i = 6 gives Ctrl+7
    // for Brinell.
    for (int i = 0; i < int(std::size(tools)); ++i)
        bind(tools[i], QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
}

/*
 * Builds and drives the window of a stage wizard: user input goes to a StageWizard, and what the
 * wizard publishes in its Screen and Settings is copied back to the controls. The constructor
 * creates the pages, connects them and only then opens the wizard; later changes reach the window
 * through Refresh and ShowProgramme. Button clicks and step ticks run inside Run, which counts
 * nesting so that RequestDestroy can tell whether deletion has to wait. Keys are caught by an
 * application-wide event filter before the focused control sees them.
 */
#include "wizardform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "appfolder.h"
#include "stagecontroller.h"
#include "stagehealth.h"

namespace pelorix {

// The local static registers the number on the first call and hands the same one to later callers.
// PostKeepDoing and event() must agree on it; a new registration per call would make event()
// compare with a number nobody posted.
int KeepDoingEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

namespace {

const QString kAttention = QStringLiteral("Внимание !");
// The fixed parts inside add up to this size: focus panel 140 + pages 349 = 489 wide, pages 178 +
// bottom bar 38 = 216 high. Changing one of them means changing the sum here too.
constexpr int kClientWidth = 489;
constexpr int kClientHeight = 216;

// Colours are given as 0x00BBGGRR in the design; these are the same colours.
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kYellow(0xFF, 0xFF, 0x00);

// An invalid colour, the default, leaves the style sheet unset, and 0 points keeps the font size
// as it is. Passing just text and parent therefore gives a centred, wrapping label in the ordinary
// font.
QLabel* Label(const QString& text, QWidget* parent, const QColor& colour = QColor(), int points = 0,
              bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (colour.isValid()) label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    QFont font = label->font();
    if (points > 0) font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// Replaces the label's style sheet, so a colour given to Label earlier gives way to yellow. Adding
// the label to the layout also makes the strip its parent, whatever parent it was created with.
QWidget* Strip(QLabel* label, QWidget* parent) {
    auto* strip = new QWidget(parent);
    // A plain child widget does not fill its own background; without this the teal put in the
    // palette would not show.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, kTeal);
    strip->setPalette(palette);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kYellow.name()));
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    return strip;
}

// NoFocus keeps a click on an arrow from taking the keyboard focus. The disabled colour is spelled
// out because the navy rule alone would apply to a disabled button as well, and it would look
// usable.
QPushButton* Arrow(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(symbol, parent);
    button->setObjectName(name);
    button->setFixedSize(49, 49);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(24);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: navy; } QPushButton:disabled { color: gray; }"));
    return button;
}

// The range matches the numbers that Ticks prints beside it: an interval of 25 gives marks at 0,
// 25, 50, 75 and 100. The value 50 lasts only until Refresh writes the wizard's own. Without focus
// the slider cannot swallow the arrow keys.
QSlider* SpeedSlider(QWidget* parent) {
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(0, 100);
    slider->setSingleStep(5);
    slider->setPageStep(5);
    slider->setTickInterval(25);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setValue(50);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

// Largest number first, because a vertical slider has its maximum at the top. The text is fixed,
// so it has to change together with the range in SpeedSlider.
QLabel* Ticks(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("100\n\n75\n\n50\n\n25\n\n0"), parent);
    QFont font = label->font();
    font.setPointSize(7);
    label->setFont(font);
    return label;
}

// A busy indicator standing for the animations of the pages.
QProgressBar* Busy(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // With minimum and maximum both 0, QProgressBar shows a moving busy bar instead of a share of
    // work done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

// The validator belongs to the edit and is destroyed with it. It also governs editingFinished: Qt
// holds that signal back while the text is empty or out of range, so the handlers see acceptable
// whole numbers. The six characters include a minus sign: -12345 fits, -123456 does not.
QLineEdit* WholeNumberEdit(int minimum, int maximum, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(6);
    edit->setValidator(new QIntValidator(minimum, maximum, edit));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Keys without an entry of their own, Enter included, become Other instead of being dropped, so
// the wizard still hears of them and its answer decides whether the key event is consumed.
WizardKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Left:
            return WizardKey::Left;
        case Qt::Key_Right:
            return WizardKey::Right;
        case Qt::Key_Up:
            return WizardKey::Up;
        case Qt::Key_Down:
            return WizardKey::Down;
        case Qt::Key_PageUp:
            return WizardKey::PageUp;
        case Qt::Key_PageDown:
            return WizardKey::PageDown;
        default:
            return WizardKey::Other;
    }
}

}  // namespace

// The matrix of indentations with the progress of the run.
class MatrixView : public QWidget {
  public:
    // Keeps references and no copies: each paint reads the current state of the wizard and the
    // stage, so a repaint is enough to show progress.
    MatrixView(StageWizard& wizard, StageController& stage, QWidget* parent)
        : QWidget(parent), wizard_(wizard), stage_(stage) {
        setObjectName(QStringLiteral("PaintBox"));
    }

  protected:
    // Draws bands first, then the grid, then the markers on top. The markers come from the tally
    // if it holds anything, otherwise from the position of the current point.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Copies are taken so that Used can be replaced by the axes the stage controller has in
        // use; the stored settings stay untouched.
        AxisProgramme x = wizard_.Settings.X;
        AxisProgramme y = wizard_.Settings.Y;
        x.Used = stage_.AxisUsedX;
        y.Used = stage_.AxisUsedY;
        const MatrixLayout m = LayOutMatrix(width(), height(), x, y);
        QPen dotted(QColor(0, 0, 255), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(QBrush(QColor(255, 255, 0), Qt::DiagCrossPattern));
        // QRect built from two points expects the top left one first, hence min and max: with xa =
        // 90 and xb = 40 the rectangle still runs from 40 to 90.
        for (const MatrixLayout::Band& band : {m.bandX, m.bandY}) {
            if (!band.shown) continue;
            painter.drawRect(QRect(QPoint(std::min(band.xa, band.xb), std::min(band.ya, band.yb)),
                                   QPoint(std::max(band.xa, band.xb), std::max(band.ya, band.yb))));
        }
        painter.setBrush(Qt::NoBrush);
        // The bound is inclusive because ny rows need ny + 1 lines: 3 rows give 4. The factor sy
        // sets the direction: with y0 = 100, cell = 20 and j = 2 the line lies at 140 for sy = 1
        // and at 60 for sy = -1.
        for (int j = 0; j <= m.ny; ++j) {
            const int lineY = m.y0 + m.cell * j * m.sy;
            painter.drawLine(m.x0, lineY, m.x1, lineY);
        }
        for (int i = 0; i <= m.nx; ++i) {
            const int lineX = m.x0 + m.cell * i * m.sx;
            painter.drawLine(lineX, m.y0, lineX, m.y1);
        }
        const QColor lime(0, 255, 0), green(0, 128, 0), red(255, 0, 0), maroon(128, 0, 0);
        // As soon as the tally has entries the picture follows recorded results cell by cell, and
        // the return at the end of this branch keeps the position-based drawing below from
        // painting over it.
        if (wizard_.Tally.Total() > 0) {
            // The traverse: measured cells green, refused ones red, the point under way yellow.
            const QColor yellow(255, 255, 0), olive(128, 128, 0);
            for (int r = 1; r <= m.ny; ++r) {
                for (int k = 1; k <= m.nx; ++k) {
                    // Rows and columns count from 1, so column k lies between grid lines k - 1 and
                    // k. With x0 = 100, cell = 20 and k = 2 the cell spans 120 to 140 for sx = 1,
                    // and 80 to 60 for sx = -1: the first corner can be the larger one.
                    const int ax = m.x0 + m.cell * (k - 1) * m.sx;
                    const int ay = m.y0 + m.cell * (r - 1) * m.sy;
                    const int bx = m.x0 + m.cell * k * m.sx, by = m.y0 + m.cell * r * m.sy;
                    // A recorded result wins over the point under way, and a cell that is neither
                    // stays without a marker.
                    const TraverseTally::Cell cell = wizard_.Tally.At(k, r);
                    if (cell == TraverseTally::Cell::Measured)
                        DrawMarker(painter, ax, ay, bx, by, lime, green);
                    else if (cell == TraverseTally::Cell::Refused)
                        DrawMarker(painter, ax, ay, bx, by, red, maroon);
                    else if (wizard_.PointInProgress && r == wizard_.CurrentRow &&
                             k == wizard_.CurrentColumn)
                        DrawMarker(painter, ax, ay, bx, by, yellow, olive);
                }
            }
            return;
        }
        // Without a tally, progress is read from the order of the cells: everything before the
        // current point, row by row, counts as done. With 5 columns and the current point at row
        // 2, column 3, seven cells are lime; the eighth is red while PointInProgress is set and
        // lime otherwise, and drawing stops there. If no cell matches the current position, the
        // whole matrix is filled.
        for (int r = 1; r <= m.ny; ++r) {
            for (int k = 1; k <= m.nx; ++k) {
                const int ax = m.x0 + m.cell * (k - 1) * m.sx, ay = m.y0 + m.cell * (r - 1) * m.sy;
                const int bx = m.x0 + m.cell * k * m.sx, by = m.y0 + m.cell * r * m.sy;
                if (r == wizard_.CurrentRow && k == wizard_.CurrentColumn) {
                    if (wizard_.PointInProgress)
                        DrawMarker(painter, ax, ay, bx, by, red, maroon);
                    else
                        DrawMarker(painter, ax, ay, bx, by, lime, green);
                    return;
                }
                DrawMarker(painter, ax, ay, bx, by, lime, green);
            }
        }
    }

  private:
    // ShapeMarker turns the two corners into a centre and four extremes; the diamond joins the
    // extremes and the cross runs between them through the centre. The painter is left with this
    // pen and brush, so bands and grid have to be drawn before the first marker.
    static void DrawMarker(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& fill,
                           const QColor& outline) {
        const MarkerShape s = ShapeMarker(x1, y1, x2, y2);
        painter.setPen(QPen(outline, 2));
        painter.setBrush(fill);
        const QPoint diamond[4] = {{s.cx, s.y1}, {s.x2, s.cy}, {s.cx, s.y2}, {s.x1, s.cy}};
        painter.drawPolygon(diamond, 4);
        painter.setPen(QPen(outline, 3));
        painter.drawLine(s.cx, s.y1, s.cx, s.y2);
        painter.drawLine(s.x1, s.cy, s.x2, s.cy);
    }

    StageWizard& wizard_;
    StageController& stage_;
};

// The wizard is created ahead of the controls because BuildPages hands it to MatrixView and reads
// FirstDistanceUm from it. The window flags ask for a tool window above the others, with a title
// bar but without the system buttons.
TMainForm::TMainForm(StageController& stage, QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      stage_(stage),
      wizard_(std::make_unique<StageWizard>(stage, *this)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("  Мастер управления моторизированным столом"));
    setFixedSize(kClientWidth, kClientHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);

    // The focus panel on the left.
    auto* focusPanel = new QWidget(this);
    focusPanel->setObjectName(QStringLiteral("FocusPanel"));
    focusPanel->setFixedWidth(140);
    auto* focusLayout = new QGridLayout(focusPanel);
    FocusLabel = Label(QStringLiteral("Фокусировка"), focusPanel);
    ButtonFocusUp = Arrow(QStringLiteral("▲"), QStringLiteral("ButtonFocusUp"), focusPanel);
    ButtonFocusDown = Arrow(QStringLiteral("▼"), QStringLiteral("ButtonFocusDown"), focusPanel);
    RxSliderZ = SpeedSlider(focusPanel);
    RxSliderZ->setObjectName(QStringLiteral("RxSliderZ"));
    LabelSpeedZ = Label(QStringLiteral("Скорость"), focusPanel);
    LabelTicksZ = Ticks(focusPanel);
    focusLayout->addWidget(FocusLabel, 0, 0, 1, 3);
    focusLayout->addWidget(ButtonFocusUp, 1, 0);
    focusLayout->addWidget(ButtonFocusDown, 2, 0);
    focusLayout->addWidget(LabelSpeedZ, 3, 0, 1, 3);
    focusLayout->addWidget(RxSliderZ, 1, 1, 2, 1);
    focusLayout->addWidget(LabelTicksZ, 1, 2, 2, 1);
    body->addWidget(focusPanel);

    Pages = new QStackedWidget(this);
    Pages->setFixedSize(349, 178);
    body->addWidget(Pages);
    BuildPages();

    // The bottom bar.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(38);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 1, 8, 1);  // two lines of the status fit between the buttons
    PrevButton = new QPushButton(bar);
    PrevButton->setObjectName(QStringLiteral("PrevButton"));
    PrevButton->hide();
    NextButton = new QPushButton(QStringLiteral("Дальше >"), bar);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    // Default buttons are handled by QDialog, and this window is a plain QWidget, so Enter reaches
    // this button through eventFilter.
    NextButton->setDefault(true);
    LabelStatus = new QLabel(bar);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    LabelStatus->setAlignment(Qt::AlignCenter);
    LabelStatus->setWordWrap(true);
    barLayout->addWidget(PrevButton);
    barLayout->addWidget(LabelStatus, 1);
    barLayout->addWidget(NextButton);
    root->addWidget(bar);

    Timer = new QTimer(this);
    // Not started here: Refresh starts and stops this timer according to Screen.TimerOn.
    Timer->setInterval(100);
    // Advances the action under way; runs only while there is one, or while the tester is loaded.
    stepTimer_ = new QTimer(this);
    stepTimer_->setInterval(StageController::kPollMs);
    // Goes through Run, as the two navigation buttons do, so that a RequestDestroy arriving during
    // the call does not delete the window underneath it.
    connect(stepTimer_, &QTimer::timeout, this, [this] { Run([this] { wizard_->Tick(); }); });

    connect(NextButton, &QPushButton::clicked, this,
            [this] { Run([this] { NextButtonClick(); }); });
    connect(PrevButton, &QPushButton::clicked, this,
            [this] { Run([this] { wizard_->PrevClick(); }); });
    // Uses pressed and released rather than clicked, because a jog lasts as long as the button is
    // held down.
    const auto jog = [this](QPushButton* button, JogButton which) {
        connect(button, &QPushButton::pressed, this, [this, which] { wizard_->JogPress(which); });
        connect(button, &QPushButton::released, this, [this, which] {
            // Takes the focus from whichever field holds it, so that the next key goes to the
            // window and not to an editor.
            if (QWidget* focused = focusWidget()) focused->clearFocus();
            wizard_->JogRelease(which);
        });
    };
    jog(ButtonLeft, JogButton::Left);
    jog(ButtonRight, JogButton::Right);
    jog(ButtonUp, JogButton::Up);
    jog(ButtonDown, JogButton::Down);
    jog(ButtonFocusUp, JogButton::FocusUp);
    jog(ButtonFocusDown, JogButton::FocusDown);
    connect(RxSliderXY, &QSlider::valueChanged, this,
            [this](int v) { wizard_->SliderXYChanged(v); });
    connect(RxSliderZ, &QSlider::valueChanged, this, [this](int v) { wizard_->SliderZChanged(v); });
    // Releasing the mouse over the sliders or the navigation buttons stops the focus axis too.
    for (QWidget* w :
         std::initializer_list<QWidget*>{RxSliderXY, RxSliderZ, PrevButton, NextButton})
        w->installEventFilter(this);
    connect(Timer, &QTimer::timeout, this, [this] { wizard_->TimerTick(); });
    connect(XCheckBox, &QCheckBox::clicked, this,
            [this](bool on) { wizard_->SetAxisChecked(true, on); });
    connect(YCheckBox, &QCheckBox::clicked, this,
            [this](bool on) { wizard_->SetAxisChecked(false, on); });
    // Hands the number to the wizard and then rewrites all the fields from its settings, so that
    // the user sees the value the wizard kept, which need not be the one typed. The rewriting
    // cannot loop: setText does not emit editingFinished.
    const auto edited = [this](QLineEdit* edit, auto apply) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, apply] {
            apply(edit->text().toDouble());
            ShowProgramme();
        });
    };
    edited(XOffset, [this](double v) { wizard_->OffsetEdited(true, v); });
    edited(YOffset, [this](double v) { wizard_->OffsetEdited(false, v); });
    edited(XCurEdit, [this](double v) { wizard_->StepEdited(true, v); });
    edited(YCurEdit, [this](double v) { wizard_->StepEdited(false, v); });
    // The valueChanged connections further down report each change as it happens; this one reports
    // the value again when the field is left, so CountEdited may get the same count twice.
    connect(XSpinEdit, &QSpinBox::editingFinished, this,
            [this] { wizard_->CountEdited(true, XSpinEdit->value()); });
    connect(YSpinEdit, &QSpinBox::editingFinished, this,
            [this] { wizard_->CountEdited(false, YSpinEdit->value()); });
    connect(XSpinEdit, &QSpinBox::valueChanged, this,
            [this](int v) { wizard_->CountEdited(true, v); });
    connect(AutoMeasureCheck, &QCheckBox::toggled, this,
            [this](bool on) { wizard_->AutoMeasure = on; });
    connect(FirstDistanceEdit, &QSpinBox::valueChanged, this,
            [this](int v) { wizard_->FirstDistanceUm = v; });
    connect(SeriesNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { wizard_->SeriesName = text; });
    connect(YSpinEdit, &QSpinBox::valueChanged, this,
            [this](int v) { wizard_->CountEdited(false, v); });

    // Keyboard preview: the window sees its keys before its controls do.
    qApp->installEventFilter(this);

    PlaceInCorner();
    // Comes after all controls exist and are connected, since ShowProgramme and Refresh write to
    // them. The programme and the screen are shown only after Open, and the step timer then takes
    // its initial state from the wizard.
    wizard_->Open();
    ShowProgramme();
    Refresh();
    SetTicking(wizard_->Ticking());
}

// The application filter goes first, so that keys pressed while the message below is open no
// longer reach the wizard through this window. A failed save is reported here, because the form
// has no later moment to do so.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    Timer->stop();
    if (const FileStatus saved = wizard_->Close(); !saved) {
        ShowModuleMessage(stage_.Host, stage_.ModuleOwnerWindow, QStringLiteral("Ошибка"),
                          FileFailureText(QStringLiteral("Не удалось записать файл"),
                                          AppFile(stage_.AppFolder, kStageIniName), saved),
                          Prompter::Ok);
    }
}

// Creates the controls the constructor connects afterwards, so values set here reach no handler.
// Each page is stored under the number the wizard uses in Screen.Page; the slots without a page
// have to be null, as both the loop at the end and Refresh test for that.
void TMainForm::BuildPages() {
    // Has to be added before the others: Refresh selects index 0 when the wizard names no existing
    // page.
    Pages->addWidget(new QWidget(Pages));  // no page shown

    auto* page1 = new QWidget(Pages);
    page1->setObjectName(QStringLiteral("Panel_1"));
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(Busy(page1));
    l1->addWidget(Label(kAttention, page1, Qt::red, 16, true));
    l1->addWidget(Label(QStringLiteral("Идёт калибровка предметного столика"), page1));
    pageByNumber_[1] = page1;

    auto* page2 = new QWidget(Pages);
    page2->setObjectName(QStringLiteral("Panel_2"));
    auto* l2 = new QGridLayout(page2);
    l2->setContentsMargins(4, 2, 4, 2);
    l2->setVerticalSpacing(0);
    LabelTopCursors = Label(QString(), page2);
    LabelTopCursors->setObjectName(QStringLiteral("LabelTopCursors"));
    ButtonUp = Arrow(QStringLiteral("▲"), QStringLiteral("ButtonUp"), page2);
    ButtonDown = Arrow(QStringLiteral("▼"), QStringLiteral("ButtonDown"), page2);
    ButtonLeft = Arrow(QStringLiteral("◀"), QStringLiteral("ButtonLeft"), page2);
    ButtonRight = Arrow(QStringLiteral("▶"), QStringLiteral("ButtonRight"), page2);
    auto* speed = new QGroupBox(QStringLiteral("Скорость"), page2);
    auto* speedLayout = new QHBoxLayout(speed);
    speedLayout->setContentsMargins(4, 0, 4, 0);
    RxSliderXY = SpeedSlider(speed);
    RxSliderXY->setObjectName(QStringLiteral("RxSliderXY"));
    speedLayout->addWidget(RxSliderXY);
    speedLayout->addWidget(Ticks(speed));
    LabelStepX = Label(QStringLiteral("X"), page2);
    LabelStepX->setObjectName(QStringLiteral("LabelStepX"));
    LabelStepY = Label(QStringLiteral("Y"), page2);
    LabelStepX->hide();
    LabelStepY->hide();
    l2->addWidget(LabelTopCursors, 0, 0, 1, 4);
    l2->addWidget(ButtonUp, 1, 1);
    l2->addWidget(ButtonLeft, 2, 0);
    l2->addWidget(ButtonRight, 2, 2);
    l2->addWidget(ButtonDown, 3, 1);
    l2->addWidget(speed, 1, 3, 3, 1);
    l2->addWidget(LabelStepX, 4, 0, 1, 2);
    l2->addWidget(LabelStepY, 4, 2, 1, 2);
    pageByNumber_[2] = page2;

    auto* page3 = new QWidget(Pages);
    page3->setObjectName(QStringLiteral("Panel_3"));
    auto* l3 = new QGridLayout(page3);
    l3->addWidget(Label(QStringLiteral("Задайте параметры программы"), page3, QColor(), 0, true), 0,
                  0, 1, 3);
    XCheckBox = new QCheckBox(QStringLiteral("Ось X"), page3);
    XCheckBox->setObjectName(QStringLiteral("XCheckBox"));
    YCheckBox = new QCheckBox(QStringLiteral("Ось Y"), page3);
    YCheckBox->setObjectName(QStringLiteral("YCheckBox"));
    // The limits depend on both field and axis, so they are asked for separately for each of the
    // four edits and not written down here.
    const auto edit = [page3](ProgrammeField field, bool xAxis, const char* name) {
        int32_t minimum = 0, maximum = 0;
        ProgrammeFieldRange(field, xAxis, &minimum, &maximum);
        return WholeNumberEdit(minimum, maximum, QString::fromLatin1(name), page3);
    };
    XOffset = edit(ProgrammeField::Offset, true, "XOffset");
    YOffset = edit(ProgrammeField::Offset, false, "YOffset");
    XCurEdit = edit(ProgrammeField::Step, true, "XCurEdit");
    YCurEdit = edit(ProgrammeField::Step, false, "YCurEdit");
    XSpinEdit = new QSpinBox(page3);
    XSpinEdit->setObjectName(QStringLiteral("XSpinEdit"));
    YSpinEdit = new QSpinBox(page3);
    YSpinEdit->setObjectName(QStringLiteral("YSpinEdit"));
    for (QSpinBox* spin : {XSpinEdit, YSpinEdit}) spin->setRange(kMinSteps, kMaxSteps);
    // Start values only: ShowProgramme replaces both counts with those of the wizard's settings
    // before the constructor ends.
    XSpinEdit->setValue(5);
    YSpinEdit->setValue(3);
    l3->addWidget(XCheckBox, 1, 0);
    l3->addWidget(YCheckBox, 1, 2);
    l3->addWidget(XOffset, 2, 0);
    l3->addWidget(Label(QStringLiteral("Смещение, мкм"), page3), 2, 1);
    l3->addWidget(YOffset, 2, 2);
    l3->addWidget(XCurEdit, 3, 0);
    l3->addWidget(Label(QStringLiteral("Длина шага, мкм"), page3), 3, 1);
    l3->addWidget(YCurEdit, 3, 2);
    l3->addWidget(XSpinEdit, 4, 0);
    l3->addWidget(Label(QStringLiteral("Число отпечатков"), page3), 4, 1);
    l3->addWidget(YSpinEdit, 4, 2);
    pageByNumber_[3] = page3;

    auto* page5 = new QWidget(Pages);
    page5->setObjectName(QStringLiteral("Panel_5"));
    auto* l5 = new QVBoxLayout(page5);
    l5->addWidget(Label(kAttention, page5, Qt::red, 14, true));
    LabelOut = Label(QString(), page5);
    LabelOut->setObjectName(QStringLiteral("LabelOut"));
    l5->addWidget(LabelOut, 1);
    PanelBottom = Strip(Label(QStringLiteral("Вернитесь назад и уточните положение точки\n"
                                             "старта и/или величину шага и их количество."),
                              page5),
                        page5);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    l5->addWidget(PanelBottom);
    pageByNumber_[5] = page5;

    auto* page6 = new QWidget(Pages);
    page6->setObjectName(QStringLiteral("Panel_6"));
    auto* l6 = new QVBoxLayout(page6);
    l6->setContentsMargins(0, 0, 0, 0);
    LabelGoing = Label(QString(), page6);
    LabelGoing->setObjectName(QStringLiteral("LabelGoing"));
    QWidget* strip = Strip(LabelGoing, page6);
    // Placed in the same strip as LabelGoing, so the teal background covers both lines and the
    // strip grows when Refresh makes this one visible.
    LabelProgress = new QLabel(strip);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setAlignment(Qt::AlignCenter);
    LabelProgress->setStyleSheet(QStringLiteral("color: %1;").arg(kYellow.name()));
    strip->layout()->addWidget(LabelProgress);
    l6->addWidget(strip);
    PaintBox = new MatrixView(*wizard_, stage_, page6);
    l6->addWidget(PaintBox, 1);
    AutoPanel = new QWidget(page6);
    AutoPanel->setObjectName(QStringLiteral("AutoPanel"));
    auto* autoLayout = new QGridLayout(AutoPanel);
    autoLayout->setContentsMargins(6, 2, 6, 2);
    AutoMeasureCheck = new QCheckBox(QStringLiteral("Измерить автоматически"), AutoPanel);
    AutoMeasureCheck->setObjectName(QStringLiteral("AutoMeasureCheck"));
    FirstDistanceEdit = new QSpinBox(AutoPanel);
    FirstDistanceEdit->setObjectName(QStringLiteral("FirstDistanceEdit"));
    FirstDistanceEdit->setRange(0, 100000);
    // The cast drops a fraction: 12.7 would show as 12. As valueChanged is not connected yet, the
    // wizard keeps its own value until the user changes the field.
    FirstDistanceEdit->setValue(static_cast<int>(wizard_->FirstDistanceUm));
    SeriesNameEdit = new QLineEdit(AutoPanel);
    SeriesNameEdit->setObjectName(QStringLiteral("SeriesNameEdit"));
    SeriesNameEdit->setPlaceholderText(QStringLiteral("дата и время"));
    autoLayout->addWidget(AutoMeasureCheck, 0, 0, 1, 2);
    auto* distanceLabel =
        new QLabel(QStringLiteral("Расстояние первого отпечатка от края, мкм"), AutoPanel);
    distanceLabel->setWordWrap(true);
    FirstDistanceEdit->setFixedWidth(80);
    autoLayout->addWidget(distanceLabel, 1, 0);
    autoLayout->addWidget(FirstDistanceEdit, 1, 1);
    autoLayout->setColumnStretch(0, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Имя профиля"), AutoPanel));
    nameRow->addWidget(SeriesNameEdit, 1);
    autoLayout->addLayout(nameRow, 2, 0, 1, 2);
    l6->addWidget(AutoPanel);
    pageByNumber_[6] = page6;

    auto* page9 = new QWidget(Pages);
    page9->setObjectName(QStringLiteral("Panel_9"));
    auto* l9 = new QVBoxLayout(page9);
    l9->addWidget(Label(QStringLiteral("Предметный столик в движении"), page9, Qt::red, 12, true));
    l9->addWidget(Busy(page9));
    pageByNumber_[9] = page9;

    auto* page10 = new QWidget(Pages);
    page10->setObjectName(QStringLiteral("Panel_10"));
    auto* l10 = new QVBoxLayout(page10);
    auto* icon = new QLabel(page10);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    l10->addWidget(icon);
    l10->addWidget(Label(kAttention, page10, QColor(0, 128, 0), 14, true));
    l10->addWidget(Label(QStringLiteral("Программа завершена"), page10));
    pageByNumber_[10] = page10;

    // The stack index is the order of adding, not the page number. Numbers 1, 2, 3, 5, 6, 9 and 10
    // get indices 1 to 7, so page 5 sits at index 4; that is why Refresh looks the index up with
    // indexOf.
    for (QWidget* page : pageByNumber_)
        if (page) Pages->addWidget(page);
}

// Counts how many handlers are on the stack. The count can exceed one when a handler runs an event
// loop of its own and a timer fires in it. If destruction is requested at depth 2, the inner call
// goes down to 1 and does nothing; the outer one reaches 0 and schedules the deletion.
template <typename Handler>
void TMainForm::Run(Handler handler) {
    ++busyDepth_;
    handler();
    --busyDepth_;
    // Uses deleteLater and not delete, because the button or timer whose signal led here is a
    // child of the window and is still emitting.
    if (busyDepth_ == 0 && destroyRequested_) deleteLater();
}

// At depth 0 the object is gone when this returns, so the caller must not touch the form
// afterwards. At a greater depth the window is only hidden, and the outermost Run deletes it. A
// handler that can lead here therefore has to be started through Run.
void TMainForm::RequestDestroy() {
    wizard_->RequestStop();
    destroyRequested_ = true;
    // Hiding sends a Hide event, on which event() stops a jog still in progress. That needs a
    // living wizard_, so it has to precede the deletion.
    hide();
    // No handler of the window is running: nothing of it is on the stack.
    if (busyDepth_ == 0) delete this;
}

// Returns at once; ShowState runs from event() when the event loop next delivers the event, after
// the current handler has unwound. Qt takes ownership of the event and discards it if the window
// is destroyed first.
void TMainForm::PostKeepDoing() {
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(KeepDoingEventType())));
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == KeepDoingEventType()) {
        // Wrapped in Run like a click, as ShowState may also end in a request to destroy the
        // window.
        Run([this] { wizard_->ShowState(); });
        return true;
    }
    if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) &&
        wizard_->Jogging()) {
        // The key or the mouse button that holds a jog will be released somewhere else, if at
        // all: the jog stops now.
        for (QPushButton* button :
             {ButtonLeft, ButtonRight, ButtonUp, ButtonDown, ButtonFocusUp, ButtonFocusDown})
            button->setDown(false);
        // setDown changes only the look of a button and emits no released signal, so the jogs have
        // to be stopped explicitly.
        wizard_->StopJogs();
    }
    return QWidget::event(event);
}

// Starting a running QTimer would begin its interval anew, so repeated calls with true must leave
// it alone; otherwise frequent calls could put off the next tick again and again.
void TMainForm::SetTicking(bool on) {
    if (on && !stepTimer_->isActive()) stepTimer_->start();
    if (!on) stepTimer_->stop();
}

// In the two states below the fields are checked first, and a refusal ends the click: the wizard
// does not move on until the programme is accepted. In other states the click goes straight to the
// wizard.
void TMainForm::NextButtonClick() {
    // "Дальше >" from the parameters and "Старт >" run what the fields show.
    const uint8_t state = wizard_->WizardState;
    if ((state == kStateParameters || state == kStateIndenterPrompt) && !ApplyProgramme()) return;
    wizard_->NextClick();
}

// Hands over all six fields as text, index 0 for X and 1 for Y, and leaves the judgement to the
// wizard. Returns true if nothing was refused; otherwise it shows the reason, puts the cursor in
// the offending field and returns false.
bool TMainForm::ApplyProgramme() {
    ProgrammeTexts texts;
    texts.Offset[0] = XOffset->text();
    texts.Offset[1] = YOffset->text();
    texts.Step[0] = XCurEdit->text();
    texts.Step[1] = YCurEdit->text();
    // The text and not value(), so that the count is judged by what the field shows, like the
    // other fields.
    texts.Count[0] = XSpinEdit->text();
    texts.Count[1] = YSpinEdit->text();
    const std::optional<ProgrammeRefusal> refused = wizard_->ApplyProgramme(texts);
    if (!refused) {
        ShowProgramme();
        return true;
    }
    ShowModuleMessage(stage_.Host, stage_.ModuleOwnerWindow, QStringLiteral("Ошибка"),
                      refused->Error, Prompter::Ok);
    // Selecting the whole content lets the user type the correction straight over the refused
    // entry.
    switch (refused->Field) {
        case ProgrammeField::Offset: {
            QLineEdit* edit = refused->XAxis ? XOffset : YOffset;
            edit->setFocus();
            edit->selectAll();
            break;
        }
        case ProgrammeField::Step: {
            QLineEdit* edit = refused->XAxis ? XCurEdit : YCurEdit;
            edit->setFocus();
            edit->selectAll();
            break;
        }
        case ProgrammeField::Count: {
            QSpinBox* spin = refused->XAxis ? XSpinEdit : YSpinEdit;
            spin->setFocus();
            spin->selectAll();
            break;
        }
    }
    return false;
}

// Copies the wizard's settings into the fields. Lengths pass through RoundEven because the edits
// accept whole numbers only.
void TMainForm::ShowProgramme() {
    const WizardSettings& s = wizard_->Settings;
    XOffset->setText(QString::number(RoundEven(s.X.Offset)));
    YOffset->setText(QString::number(RoundEven(s.Y.Offset)));
    XCurEdit->setText(QString::number(RoundEven(s.X.Length)));
    YCurEdit->setText(QString::number(RoundEven(s.Y.Length)));
    // Unlike setText on the edits, setValue would call a connected handler: CountEdited would then
    // change the settings while they are being read here. The blockers end with the function.
    const QSignalBlocker bx(XSpinEdit), by(YSpinEdit);
    XSpinEdit->setValue(s.X.Steps);
    YSpinEdit->setValue(s.Y.Steps);
}

// Makes the whole window match wizard_->Screen. It may be called at any time and any number of
// times, so whatever it sets must not come back to the wizard as if the user had done it.
void TMainForm::Refresh() {
    const WizardScreen& s = wizard_->Screen;
    // A number outside 0 to 10, or one without a page such as 4, falls back to 0, the empty page.
    // The range is tested first because the number is used as an array index.
    const int page = s.Page >= 0 && s.Page < 11 && pageByNumber_[s.Page] ? s.Page : 0;
    Pages->setCurrentIndex(page == 0 ? 0 : Pages->indexOf(pageByNumber_[page]));
    PrevButton->setVisible(!s.PrevCaption.isEmpty());
    PrevButton->setText(s.PrevCaption);
    NextButton->setVisible(!s.NextCaption.isEmpty());
    NextButton->setText(s.NextCaption);
    NextButton->setEnabled(s.NextEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonFocusUp, ButtonFocusDown, RxSliderZ,
                                                      LabelTicksZ, LabelSpeedZ, FocusLabel})
        w->setEnabled(s.FocusEnabled);
    // Nothing that moves the stage is offered while the tester may be loaded.
    PrevButton->setEnabled(s.PrevEnabled && !s.Loaded);
    ButtonLeft->setEnabled(s.ArrowsXEnabled && !s.Loaded);
    ButtonRight->setEnabled(s.ArrowsXEnabled && !s.Loaded);
    ButtonUp->setEnabled(s.ArrowsYEnabled && !s.Loaded);
    ButtonDown->setEnabled(s.ArrowsYEnabled && !s.Loaded);
    LabelStatus->setText(s.Status);
    LabelProgress->setText(s.Progress);
    // A progress text alone is not enough: the line appears only while a run or a traverse is the
    // current state, so a leftover text stays hidden elsewhere.
    LabelProgress->setVisible(!s.Progress.isEmpty() && (wizard_->WizardState == kStateRunning ||
                                                        wizard_->WizardState == kStateTraverse));
    AutoPanel->setVisible(wizard_->WizardState == kStateMatrixPreview &&
                          wizard_->AutoMeasureOffered());
    LabelTopCursors->setText(s.LabelTopCursors);
    LabelStepX->setText(s.LabelStepX);
    LabelStepY->setText(s.LabelStepY);
    LabelStepX->setVisible(s.StepXVisible);
    LabelStepY->setVisible(s.StepYVisible);
    LabelOut->setText(s.LabelOut);
    LabelOut->setAlignment(s.LabelOutCentred ? Qt::AlignCenter
                                             : (Qt::AlignLeft | Qt::AlignVCenter));
    PanelBottom->setVisible(s.PanelBottomVisible);
    LabelGoing->setText(s.LabelGoing);
    QFont font = LabelGoing->font();
    // Qt accepts only sizes above 0 here, so the wizard has to supply a positive LabelGoingPoints.
    font.setPointSize(s.LabelGoingPoints);
    LabelGoing->setFont(font);
    XCheckBox->setEnabled(s.XCheckEnabled);
    YCheckBox->setEnabled(s.YCheckEnabled);
    // No blocker is needed: the check boxes are connected to clicked, which setChecked does not
    // emit.
    XCheckBox->setChecked(wizard_->Settings.X.Used);
    YCheckBox->setChecked(wizard_->Settings.Y.Used);
    // The boxes show what the settings ask for, while the fields follow the axes the stage
    // controller has in use; the two can differ.
    const bool usedX = stage_.AxisUsedX, usedY = stage_.AxisUsedY;
    for (QWidget* w : std::initializer_list<QWidget*>{XOffset, XCurEdit, XSpinEdit})
        w->setEnabled(usedX);
    for (QWidget* w : std::initializer_list<QWidget*>{YOffset, YCurEdit, YSpinEdit})
        w->setEnabled(usedY);
    {
        // Without the blockers, setValue would report the wizard's own speed back to it through
        // SliderXYChanged and SliderZChanged.
        const QSignalBlocker bxy(RxSliderXY), bz(RxSliderZ);
        RxSliderXY->setValue(s.SliderXY);
        RxSliderZ->setValue(s.SliderZ);
    }
    // Starts the timer only when it is idle. A restart on each call would reset its 100 ms: with a
    // Refresh every 60 ms it would never fire.
    if (s.TimerOn && !Timer->isActive()) Timer->start();
    if (!s.TimerOn) Timer->stop();
    // Paints immediately instead of at the next pass of the event loop, so the new state is
    // visible even if the caller goes on working.
    repaint();
}

// Updates the matrix at once without rewriting the other controls.
void TMainForm::RepaintMatrix() { PaintBox->repaint(); }

// Installed on the application, so events of all its objects pass through here and anything not
// meant for this window has to leave early with false. Returning true consumes an event; false
// lets its receiver have it.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && watched != this &&
        (watched == RxSliderXY || watched == RxSliderZ || watched == PrevButton ||
         watched == NextButton)) {
        // The focus comes back to the window (so that the keys jog again) once the release has
        // been handled: a button that loses the focus before that forgets it was pressed and
        // drops the click.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QWidget* focused = focusWidget()) focused->clearFocus();
            },
            Qt::QueuedConnection);
        wizard_->JogRelease(JogButton::FocusUp);
        // The slider or button still needs its release, without which a navigation button would
        // never report a click.
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Lets through the keys of other windows, and those of non-widget objects, which the cast
    // turns into null.
    if (!widget || widget->window() != this || !isVisible()) return false;
    // Each key event reaches the filter once per receiver on its way up; take the first.
    if (widget != QApplication::focusWidget() && widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    const uint8_t state = wizard_->WizardState;
    // In these two states the keys belong to the stage, so even Enter goes on to KeyDown, as
    // WizardKey::Other.
    const bool positioning = state == kStateStartPosition || state == kStateInspect;
    if (!positioning && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // "Дальше >" is the default button: Enter presses it where the keys are not the stage's.
        if (type == QEvent::KeyPress && !key->isAutoRepeat() && NextButton->isVisible() &&
            NextButton->isEnabled())
            NextButton->click();
        // Press and release are both consumed, even when the button is hidden or disabled. A line
        // edit therefore does not emit editingFinished on Enter, which is why NextButtonClick
        // reads the fields itself. Auto-repeat is left out above so that holding Enter does not
        // run through several pages.
        return true;
    }
    // The wizard's answer is the filter's: true keeps the key from the focused control, false lets
    // it be typed there.
    if (type == QEvent::KeyPress) return wizard_->KeyDown(KeyOf(key->key()), alt);
    // Auto-repeat sends a release before every repeated press: the key is still held.
    if (key->isAutoRepeat())
        return wizard_->WizardState == kStateStartPosition || wizard_->WizardState == kStateInspect;
    return wizard_->KeyUp(KeyOf(key->key()), alt);
}

// The wizard may refuse to be closed, and the ignored event then keeps the window open. An
// accepted one hides it, and the resulting Hide event stops a jog through event().
void TMainForm::closeEvent(QCloseEvent* event) {
    if (wizard_->CanClose())
        event->accept();
    else
        event->ignore();
}

// Passes the outer frame and the full size of the primary screen to the free function of the same
// name; the leading :: is needed, since the plain name would find this member. Without a screen
// the window stays where it is.
void TMainForm::PlaceInCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect geometry = screen->geometry();
    const PixelRect placed =
        ::PlaceInCorner({x(), y(), frameGeometry().width(), frameGeometry().height()},
                        geometry.width(), geometry.height());
    move(placed.x, placed.y);
}

// Passes the frame and the screen's available area to SnapToWorkArea and moves the window when the
// result differs. It works on the frame, not the client area, because move() positions a top-level
// window by its frame.
void TMainForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    const QScreen* screen = this->screen();
    // Moves made while the window is hidden, such as the first placement in the constructor, are
    // not adjusted.
    if (snapping_ || !screen || !isVisible()) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const PixelRect snapped = SnapToWorkArea({frame.x(), frame.y(), frame.width(), frame.height()},
                                             {area.x(), area.y(), area.width(), area.height()});
    if (snapped.x != frame.x() || snapped.y != frame.y()) {
        // move() can bring a nested moveEvent before it returns; the flag makes that call leave at
        // once instead of snapping again.
        snapping_ = true;
        move(snapped.x, snapped.y);
        snapping_ = false;
    }
}

}  // namespace pelorix

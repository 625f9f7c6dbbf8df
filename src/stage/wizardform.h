#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "stagewizard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class StageController;

namespace pelorix {

// The event type standing for the registered window message "StandaKeepDoing".
int KeepDoingEventType();

class MatrixView;

// The wizard window of the stage module: a small tool window on top of the caller's windows. It
// draws what StageWizard decides and turns clicks and keys into its calls.
class TMainForm : public QWidget, public WizardView {
    Q_OBJECT
  public:
    TMainForm(StageController& stage, QWidget* owner);
    ~TMainForm() override;

    // Asks the window to go: destroyed at once when none of its handlers is running, otherwise
    // hidden now and deleted once the outermost one has returned.
    void RequestDestroy();
    bool IsBusy() const { return busyDepth_ > 0; }

    StageWizard& Wizard() { return *wizard_; }

    // WizardView
    void PostKeepDoing() override;
    void Refresh() override;
    void RepaintMatrix() override;
    void SetTicking(bool on) override;

    QPushButton* PrevButton;
    QPushButton* NextButton;
    QPushButton* ButtonUp;
    QPushButton* ButtonDown;
    QPushButton* ButtonLeft;
    QPushButton* ButtonRight;
    QPushButton* ButtonFocusUp;
    QPushButton* ButtonFocusDown;
    QSlider* RxSliderXY;
    QSlider* RxSliderZ;
    QLabel* FocusLabel;
    QLabel* LabelSpeedZ;
    QLabel* LabelTicksZ;
    QLabel* LabelTopCursors;
    QLabel* LabelStepX;
    QLabel* LabelStepY;
    QLabel* LabelOut;
    QWidget* PanelBottom;
    QLabel* LabelGoing;
    QLabel* LabelProgress;
    QLabel* LabelStatus;
    QCheckBox* XCheckBox;
    QCheckBox* YCheckBox;
    QLineEdit* XOffset;
    QLineEdit* YOffset;
    QLineEdit* XCurEdit;
    QLineEdit* YCurEdit;
    QSpinBox* XSpinEdit;
    QSpinBox* YSpinEdit;
    QStackedWidget* Pages;
    MatrixView* PaintBox;
    // The automatic traverse's choice, offered on the matrix page while the program measures.
    QWidget* AutoPanel;
    QCheckBox* AutoMeasureCheck;
    QSpinBox* FirstDistanceEdit;
    QLineEdit* SeriesNameEdit;
    QTimer* Timer;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // Runs a handler that may wait inside message processing, keeping the window alive meanwhile.
    template <typename Handler>
    void Run(Handler handler);
    void BuildPages();
    void ShowProgramme();
    // Takes every field of the used axes as it stands; false, with the reason told and the focus
    // on the field, when one cannot be taken.
    bool ApplyProgramme();
    void NextButtonClick();
    void PlaceInCorner();

    StageController& stage_;
    std::unique_ptr<StageWizard> wizard_;
    QTimer* stepTimer_ = nullptr;
    QWidget* pageByNumber_[11] = {};
    int busyDepth_ = 0;
    bool destroyRequested_ = false;
    bool snapping_ = false;
};

}  // namespace pelorix

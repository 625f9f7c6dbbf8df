#pragma once

#include <QGroupBox>

#include "depthsettings.h"

class QAbstractItemModel;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class Prompter;

// The "Глубина упрочнения" panel of the groups page: the method with its input, and the depth of
// every group. Its settings are read from `settingsPath` when it is made and written there whenever
// the operator has changed them. Its widgets carry their member names as object names.
class DepthPanel : public QGroupBox {
    Q_OBJECT
  public:
    DepthPanel(const QString& settingsPath, Prompter& prompter, QWidget* parent = nullptr);

    const DepthSettings& Settings() const { return settings_; }
    void ShowDepths(const DepthView& view);
    // The method and its limit in words.
    QString Heading() const;
    // The depth table as shown, for a report.
    const QAbstractItemModel* DepthModel() const;

  signals:
    // The settings changed: the depths are to be worked out again.
    void SettingsChanged();

  private:
    void ShowSettings();
    void ShowMethodInputs();
    void InputChanged();
    void SaveSettings();

    QComboBox* ComboDepthMethod;
    QLineEdit* EditChdLimit;
    QLineEdit* EditSurfaceHardness;
    QSpinBox* SpinCorePoints;
    QLineEdit* EditCoreHardness;
    QLineEdit* EditCustomLimit;
    QLabel* LabelHeading;
    QTableWidget* DepthTable;
    QFormLayout* inputs_;
    DepthSettings settings_;
    DepthSettings saved_;
    QString settingsPath_;
    Prompter& prompter_;
};

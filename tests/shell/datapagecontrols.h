/*
 * Gathers the widgets of one data page into typed pointers, so that tests can click and read them
 * without repeating the lookups. All lookups run once, during construction, and go through the
 * page pointer held in the first member. The object owns none of the widgets and must not be used
 * after the page is destroyed.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "datapage.h"
#include "namedchild.h"
#include "serieschart.h"

// The controls of a data page that tests drive and read, found by their object names.
class DataPageControls {
    const DataPage* page_;  // first: the controls below are found in it

  public:
    // Members are initialised in the order of their declaration, not of this list, so the page
    // pointer is set before the lookups below use it.
    explicit DataPageControls(const DataPage& page) : page_(&page) {}

    QToolButton* ReportButton = Named<QToolButton>(page_, "ReportButton");
    QToolButton* LoadButton = Named<QToolButton>(page_, "LoadButton");
    QToolButton* SaveButton = Named<QToolButton>(page_, "SaveButton");
    QToolButton* ClearButton = Named<QToolButton>(page_, "ClearButton");
    QToolButton* ExportButton = Named<QToolButton>(page_, "ExportButton");
    QLabel* TitleData = Named<QLabel>(page_, "TitleData");
    // Tests read its hidden state to tell whether the page is showing results.
    QWidget* DataMode = Named<QWidget>(page_, "DataMode");
    QTabWidget* PageControl1 = Named<QTabWidget>(page_, "PageControl1");
    SeriesChart* Gistogram = Named<SeriesChart>(page_, "Gistogram");
    QSpinBox* GCount = Named<QSpinBox>(page_, "GCount");
    QCheckBox* Procent = Named<QCheckBox>(page_, "Procent");
    QCheckBox* Markers = Named<QCheckBox>(page_, "Markers");
    SeriesChart* Hist = Named<SeriesChart>(page_, "Hist");
    QCheckBox* HMarkers = Named<QCheckBox>(page_, "HMarkers");
    QCheckBox* AproCheck = Named<QCheckBox>(page_, "AproCheck");
    QRadioButton* RadioButtonFine = Named<QRadioButton>(page_, "RadioButtonFine");
    QRadioButton* RadioButtonLine = Named<QRadioButton>(page_, "RadioButtonLine");
    QRadioButton* RadioButtonSt = Named<QRadioButton>(page_, "RadioButtonSt");
    QRadioButton* RadioButtonSz = Named<QRadioButton>(page_, "RadioButtonSz");
    QLineEdit* EditMastSt = Named<QLineEdit>(page_, "EditMastSt");
    QComboBox* ComboBoxMst = Named<QComboBox>(page_, "ComboBoxMst");
    QWidget* PanelConvert = Named<QWidget>(page_, "PanelConvert");
    QCheckBox* CheckBoxConvert = Named<QCheckBox>(page_, "CheckBoxConvert");
    QComboBox* ComboBoxHard = Named<QComboBox>(page_, "ComboBoxHard");
    QCheckBox* CheckBoxHVsrc = Named<QCheckBox>(page_, "CheckBoxHVsrc");
    QTableView* DataTable = Named<QTableView>(page_, "DataTable");
    QLabel* DCount = Named<QLabel>(page_, "DCount");
    QPushButton* DelData = Named<QPushButton>(page_, "DelData");
    QPushButton* ButtonGroop = Named<QPushButton>(page_, "ButtonGroop");
    QCheckBox* DetailsCheck = Named<QCheckBox>(page_, "DetailsCheck");
    QTableView* StatTable = Named<QTableView>(page_, "StatTable");
    // Has to stay below StatTable, whose value it uses. The check covers a failed lookup, which
    // then gives a null model instead of a crash here. The model is taken once, so a different one
    // set on the table later would not be seen through this pointer.
    QAbstractItemModel* StatModel = StatTable ? StatTable->model() : nullptr;
};

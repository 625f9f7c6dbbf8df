#pragma once

#include <QDialog>
#include <vector>

#include "labserver.h"
#include "labsettings.h"

class FileChooser;
class Prompter;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Лаборатория": searches the laboratory database by date range, station, method and specimen,
// shows the measurements found with their particulars and exports them as the results export
// does. A thin window over LabServer::Find and LabRowsCsv.
class TLaboratoryWindow : public QDialog {
    Q_OBJECT
  public:
    TLaboratoryWindow(Prompter& prompter, FileChooser& fileChooser, QWidget* parent = nullptr);

    // The database to search.
    void SetConnection(const QString& connection) { connection_ = connection; }

    // "Найти": the rows of the search now in the controls; false (and the operator told) when the
    // database could not be asked.
    bool Find();
    // "Экспорт в CSV".
    void Export();

    LabServer::Search SearchInControls() const;

    QDateEdit* From;
    QDateEdit* To;
    QLineEdit* Station;
    QComboBox* Method;
    QLineEdit* Specimen;
    QPushButton* FindButton;
    QPushButton* ExportButton;
    QTableWidget* Table;
    QLabel* Count;

  private:
    Prompter& prompter_;
    FileChooser& fileChooser_;
    QString connection_;
    std::vector<LabServer::Row> rows_;
    LabServer::Search search_;
    QString exportFolder_;
};

// "Лабораторная база": the connection string or service name and the station's name. Passwords
// have no field: libpq's own means supply them.
class TLabSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TLabSettingsDialog(QWidget* parent = nullptr);
    // The edited settings, or nothing when cancelled.
    std::optional<LabSettings> Edit(const LabSettings& settings);

    QLineEdit* Connection;
    QLineEdit* StationName;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

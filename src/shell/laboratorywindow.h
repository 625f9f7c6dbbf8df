#pragma once

#include <QDialog>
#include <optional>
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

    // "Найти": asks the database for the rows of the search now in the controls on a thread of
    // its own, so that a server slow to answer holds nothing up; the rows are shown (or the
    // operator told why not) when it answers, and Searched tells the outcome. A search already
    // under way is let finish.
    void Find();
    bool Searching() const { return searching_; }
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

  signals:
    void Searched(bool found);

  private:
    struct Answer {
        std::optional<std::vector<LabServer::Row>> rows;
        QString error;
    };
    void Show(const LabServer::Search& search, Answer answer);

    Prompter& prompter_;
    FileChooser& fileChooser_;
    QString connection_;
    std::vector<LabServer::Row> rows_;
    LabServer::Search search_;
    QString exportFolder_;
    bool searching_ = false;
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

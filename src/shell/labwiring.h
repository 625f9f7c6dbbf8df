#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>

#include "records.h"

class LabNotices;
class LabQueue;
class LabSync;
class Prompter;
class FileChooser;
class QLabel;
class QStatusBar;
class QWidget;
class TLaboratoryWindow;
class TLabSettingsDialog;
struct JournalEntry;
struct LabEvent;
struct LabStatus;
struct TestParticulars;

// The laboratory database seen from the main window: when the settings name one, every stored
// measurement, deletion and clearing goes into the local queue at once and to the server on the
// sender's thread; the status line tells how it stands. Also the search window and the settings
// dialog, each built at its first use.
class LabWiring {
  public:
    // All of them outlive the wiring: the window owns it. The particulars are read when an event
    // is made.
    LabWiring(QWidget& window, QStatusBar& statusBar, const QString& appFolder,
              const TestParticulars& particulars, Prompter& prompter, FileChooser& fileChooser);
    ~LabWiring();

    // Reads the settings and starts when they turn the database on.
    void Start();
    void Stop();

    // What the program did, as events for the database (nothing when it is off).
    void MeasurementStored(IndenterKind kind, const QByteArray& record, const JournalEntry& made);
    void MeasurementsDeleted(IndenterKind kind, int first, int last, const QByteArray& deleted);
    void DatabaseCleared(IndenterKind kind, int records);

    // "Лаборатория": the search window, or a word on where to turn the database on.
    void OpenSearch();
    // "Лабораторная база…": edits and stores the settings and starts anew with them.
    void EditSettings();

    TLaboratoryWindow& SearchWindow();
    TLabSettingsDialog& SettingsWindow();

  private:
    void Queue(const LabEvent& event);
    // The status line; the sender's statuses, heard in order, also tell the operator what they
    // call for.
    void ShowStatus(const LabStatus& status);
    void StatusHeard(const LabStatus& status);

    QWidget& window_;
    QStatusBar& statusBar_;
    QString appFolder_;
    const TestParticulars& particulars_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
    std::unique_ptr<LabQueue> queue_;
    std::unique_ptr<LabSync> sync_;  // stopped before the queue goes
    QString station_;
    QPointer<QLabel> status_;
    std::unique_ptr<LabNotices> notices_;  // what was told of this start's statuses
    TLaboratoryWindow* searchWindow_ = nullptr;
    TLabSettingsDialog* settingsWindow_ = nullptr;
};

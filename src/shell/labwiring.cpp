/*
 * Carries the program's events to the laboratory database through a local queue and a sender,
 * which exist only while the settings turn the database on. Start builds the queue, the notices
 * and the label and then the sender; Stop takes the sender down first. An event is appended to the
 * queue and the sender is then notified. Its statuses come back on its own thread and are posted
 * to the window's, where they refresh the label and may raise a message. A null queue_ tells the
 * other methods that the database is off.
 */
#include "labwiring.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>

#include "appfolder.h"
#include "journal.h"
#include "labevent.h"
#include "laboratorywindow.h"
#include "labqueue.h"
#include "labsettings.h"
#include "labsync.h"
#include "particulars.h"
#include "prompter.h"

LabWiring::LabWiring(QWidget& window, QStatusBar& statusBar, const QString& appFolder,
                     const TestParticulars& particulars, Prompter& prompter,
                     FileChooser& fileChooser)
    : window_(window),
      statusBar_(statusBar),
      appFolder_(appFolder),
      particulars_(particulars),
      prompter_(prompter),
      fileChooser_(fileChooser) {}

LabWiring::~LabWiring() { Stop(); }

TLaboratoryWindow& LabWiring::SearchWindow() {
    if (!searchWindow_) searchWindow_ = new TLaboratoryWindow(prompter_, fileChooser_, &window_);
    return *searchWindow_;
}

TLabSettingsDialog& LabWiring::SettingsWindow() {
    if (!settingsWindow_) settingsWindow_ = new TLabSettingsDialog(&window_);
    return *settingsWindow_;
}

void LabWiring::Start() {
    FileStatus read;
    const LabSettings settings = ReadLabSettings(appFolder_, &read);
    if (!read)
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось прочитать файл"),
                                        AppFile(appFolder_, LabSettingsName()), read));
    if (!settings.Enabled()) return;
    station_ = StationName(settings);
    queue_ = std::make_unique<LabQueue>(appFolder_);
    notices_ = std::make_unique<LabNotices>(AppFile(appFolder_, LabQueue::RejectedName()));
    status_ = new QLabel(&statusBar_);
    status_->setObjectName(QStringLiteral("LabStatus"));
    statusBar_.addPermanentWidget(status_);
    LabSync::Options options;
    options.connection = settings.connection;
    // The callback copies the status, because the queued call runs later in the window's event
    // loop, after the sender's reference may have gone.
    sync_ = std::make_unique<LabSync>(*queue_, options, [this](const LabStatus& status) {
        // Heard on the sender's thread: shown on the window's.
        QMetaObject::invokeMethod(
            &window_, [this, status] { StatusHeard(status); }, Qt::QueuedConnection);
    });
    ShowStatus(sync_->Status());
}

// The sender was given the queue, so it must end before the queue does. With nothing started each
// step does nothing, so the destructor may call this after an earlier Stop.
void LabWiring::Stop() {
    sync_.reset();
    queue_.reset();
    delete status_.data();
    notices_.reset();
}

void LabWiring::MeasurementStored(IndenterKind kind, const QByteArray& record,
                                  const JournalEntry& made) {
    if (queue_) Queue(MeasurementEvent(station_, kind, record, made));
}

void LabWiring::MeasurementsDeleted(IndenterKind kind, int first, int last,
                                    const QByteArray& deleted) {
    if (queue_)
        Queue(DeletionEvent(station_, kind, first, last, deleted, particulars_,
                            QDateTime::currentDateTime()));
}

void LabWiring::DatabaseCleared(IndenterKind kind, int records) {
    if (queue_)
        Queue(ClearingEvent(station_, kind, records, particulars_, QDateTime::currentDateTime()));
}

void LabWiring::OpenSearch() {
    const LabSettings settings = ReadLabSettings(appFolder_);
    if (!settings.Enabled()) {
        prompter_.Show(QStringLiteral("Лаборатория"),
                       QStringLiteral("Лабораторная база не настроена: укажите её "
                                      "подключение в «Настройка» → «Лабораторная база»."),
                       Prompter::Icon::Information, Prompter::Ok);
        return;
    }
    TLaboratoryWindow& search = SearchWindow();
    search.SetConnection(settings.connection);
    search.show();
    search.raise();
}

void LabWiring::EditSettings() {
    const std::optional<LabSettings> edited = SettingsWindow().Edit(ReadLabSettings(appFolder_));
    if (!edited) return;
    if (const FileStatus written = WriteLabSettings(appFolder_, *edited); !written) {
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось записать файл"),
                                        AppFile(appFolder_, LabSettingsName()), written));
        return;
    }
    // Start assumes that nothing is running, so the old sender and label go first. Settings that
    // turn the database off leave it stopped.
    Stop();
    Start();
}

// Callers check queue_ first; sync_ comes and goes with it, so neither is checked here. The sender
// is notified even when the append failed, and the label is refreshed without waiting for its
// report.
void LabWiring::Queue(const LabEvent& event) {
    if (const FileStatus queued = queue_->Append(event); !queued)
        prompter_.Error(FileFailureText(
            QStringLiteral("Измерение сохранено, но не поставлено в очередь лабораторной базы"),
            AppFile(appFolder_, LabQueue::QueueName()), queued));
    sync_->Notify();
    ShowStatus(sync_->Status());
}

void LabWiring::ShowStatus(const LabStatus& status) {
    if (!queue_ || !status_) return;  // heard after the database was turned off
    // The count is read from the queue now, since a posted status may be older than the latest
    // events.
    LabStatus shown = status;
    shown.queued = queue_->Pending();
    status_->setText(LabStatusText(shown));
    status_->setToolTip(status.fileProblem.isEmpty() ? status.error
                                                     : status.fileProblem + '\n' + status.error);
}

void LabWiring::StatusHeard(const LabStatus& status) {
    ShowStatus(status);
    // A status posted before Stop can arrive after it, when notices_ is already null.
    if (!queue_ || !status_) return;
    for (const QString& text : notices_->Heard(status))
        prompter_.Show(QStringLiteral("Лабораторная база"), text, Prompter::Icon::Warning,
                       Prompter::Ok);
}

/*
 * Two dialogs for the laboratory database: one searches it and exports what was found, the other
 * edits the connection and station name. Find() reads the controls in the window's thread and
 * queries the server in a pool thread; a future brings the answer back, and its watcher calls
 * Show() in the window's thread. Show() keeps the rows together with the search that gave them,
 * and Export() writes that pair, whatever the controls say by then. One search runs at a time.
 */
#include "laboratorywindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "filechooser.h"
#include "filestore.h"
#include "labexport.h"
#include "prompter.h"

TLaboratoryWindow::TLaboratoryWindow(Prompter& prompter, FileChooser& fileChooser, QWidget* parent)
    : QDialog(parent), prompter_(prompter), fileChooser_(fileChooser) {
    setObjectName(QStringLiteral("LaboratoryWindow"));
    setWindowTitle(QStringLiteral("Лаборатория"));
    resize(1000, 560);
    auto* layout = new QVBoxLayout(this);
    auto* criteria = new QHBoxLayout();
    // Object names let the controls be found from outside by findChild().
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // The first search covers the last month up to today.
    From = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    To = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {From, To}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    named(From, "From");
    named(To, "To");
    Station = new QLineEdit(this);
    named(Station, "Station");
    Method = new QComboBox(this);
    named(Method, "Method");
    // The item's data carries the choice: 0 for all methods, 1 to 5 for the IndenterKind of that
    // number. SearchInControls() reads it back, so the order of the items is free.
    Method->addItem(QStringLiteral("Все методы"), 0);
    for (int m = 1; m <= 5; ++m) Method->addItem(MethodTitle(IndenterKind(m)), m);
    Specimen = new QLineEdit(this);
    named(Specimen, "Specimen");
    FindButton = new QPushButton(QStringLiteral("Найти"), this);
    named(FindButton, "FindButton");
    FindButton->setDefault(true);
    criteria->addWidget(new QLabel(QStringLiteral("С"), this));
    criteria->addWidget(From);
    criteria->addWidget(new QLabel(QStringLiteral("по"), this));
    criteria->addWidget(To);
    criteria->addWidget(new QLabel(QStringLiteral("Станция"), this));
    criteria->addWidget(Station, 1);
    criteria->addWidget(Method, 2);
    criteria->addWidget(new QLabel(QStringLiteral("Образец"), this));
    criteria->addWidget(Specimen, 1);
    criteria->addWidget(FindButton);
    layout->addLayout(criteria);

    // The column count comes from the headings. Show() fills columns by position, so
    // LabRowFields() must give its fields in the order of LabRowHeaders().
    Table = new QTableWidget(0, int(LabRowHeaders().size()), this);
    named(Table, "Table");
    Table->setHorizontalHeaderLabels(LabRowHeaders());
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(Table, 1);

    auto* bottom = new QHBoxLayout();
    Count = new QLabel(this);
    named(Count, "Count");
    ExportButton = new QPushButton(QStringLiteral("Экспорт в CSV"), this);
    named(ExportButton, "ExportButton");
    ExportButton->setEnabled(false);
    bottom->addWidget(Count, 1);
    bottom->addWidget(ExportButton);
    layout->addLayout(bottom);
    connect(FindButton, &QPushButton::clicked, this, [this] { Find(); });
    connect(ExportButton, &QPushButton::clicked, this, &TLaboratoryWindow::Export);
}

// Texts are trimmed, so a field with nothing but spaces counts as empty. For "all methods" the
// data is 0 and the search's method is left at its default.
LabServer::Search TLaboratoryWindow::SearchInControls() const {
    LabServer::Search search;
    search.from = From->date();
    search.to = To->date();
    search.station = Station->text().trimmed();
    if (const int m = Method->currentData().toInt(); m >= 1 && m <= 5)
        search.method = IndenterKind(m);
    search.specimen = Specimen->text().trimmed();
    return search;
}

void TLaboratoryWindow::Find() {
    // Pressing Enter or calling Find() again during a search does nothing; Show() clears the flag
    // on success and on failure.
    if (searching_) return;
    searching_ = true;
    FindButton->setEnabled(false);
    Count->setText(QStringLiteral("Поиск…"));
    // Taken once: the same copy goes to the server and to Show(), so editing the controls
    // meanwhile changes neither.
    const LabServer::Search search = SearchInControls();
    auto* watcher = new QFutureWatcher<Answer>(this);
    // Connected before setFuture(), so that even an answer that comes at once is reported. The
    // watcher is a child of the window: if the window goes first, this handler goes with it and
    // the answer is dropped.
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher, search] {
        watcher->deleteLater();
        Show(search, watcher->result());
    });
    // The thread takes copies only: the window may be gone when the server answers.
    auto promise = std::make_shared<QPromise<Answer>>();
    watcher->setFuture(promise->future());
    promise->start();
    // QPromise cannot be copied, so it is held by a shared pointer, which also keeps it alive
    // after Find() returns.
    QThreadPool::globalInstance()->start([promise, connection = connection_, search] {
        Answer answer;
        // Created in the pool thread, so the connection is opened and used within one thread.
        LabServer server;
        if (server.Connect(connection, &answer.error))
            answer.rows = server.Find(search, &answer.error);
        promise->addResult(std::move(answer));
        promise->finish();
    });
}

void TLaboratoryWindow::Show(const LabServer::Search& search, Answer answer) {
    searching_ = false;
    FindButton->setEnabled(true);
    // No row list means failure, while an empty list is a successful search that found nothing.
    // After a failure the table and rows of the previous search stay, and they can still be
    // exported.
    if (!answer.rows) {
        Count->setText(QString());
        prompter_.Error(QStringLiteral("Не удалось обратиться к лабораторной базе:\n") +
                        answer.error);
        emit Searched(false);
        return;
    }
    rows_ = std::move(*answer.rows);
    search_ = search;
    // Surplus rows are removed with their items; for the rest the table owns the new items and
    // deletes the ones they replace.
    Table->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const QStringList fields = LabRowFields(rows_[size_t(r)]);
        for (int c = 0; c < fields.size(); ++c)
            Table->setItem(r, c, new QTableWidgetItem(fields[c]));
    }
    Table->resizeColumnsToContents();
    Count->setText(QStringLiteral("Найдено измерений: %1").arg(rows_.size()));
    ExportButton->setEnabled(!rows_.empty());
    emit Searched(true);
}

// Works on the rows kept from the last successful search, without asking the server again.
void TLaboratoryWindow::Export() {
    if (rows_.empty()) return;
    const QString name = QStringLiteral("Лаборатория ") +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    FileDialogRequest request{QStringLiteral("Экспорт в CSV"),
                              QStringLiteral("Таблица CSV (*.csv)|*.csv"),
                              QDir(exportFolder_).filePath(name), 1};
    const FileDialogResult chosen = fileChooser_.SaveFile(request);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    QString path = chosen.files.first();
    // The suggested name has no extension. "проба" becomes "проба.csv", and "проба.CSV" stays as
    // typed.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
    // Remembered before writing, so the next export from this window starts in the chosen folder
    // even if this one fails.
    exportFolder_ = QFileInfo(path).absolutePath();
    if (const FileStatus st =
            WriteWholeFile(path, LabRowsCsv(rows_, search_, QDateTime::currentDateTime()));
        !st)
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось записать файл"), path, st));
}

TLabSettingsDialog::TLabSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LabSettingsDialog"));
    setWindowTitle(QStringLiteral("Лабораторная база"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Connection = new QLineEdit(this);
    Connection->setObjectName(QStringLiteral("Connection"));
    Connection->setMinimumWidth(360);
    // Placeholders show in empty fields as a hint only; text() stays empty, so neither this
    // example nor the host name below is returned as a setting.
    Connection->setPlaceholderText(QStringLiteral("service=hardness-lab"));
    StationName = new QLineEdit(this);
    StationName->setObjectName(QStringLiteral("StationName"));
    StationName->setPlaceholderText(QSysInfo::machineHostName());
    form->addRow(QStringLiteral("Подключение (строка libpq или служба)"), Connection);
    form->addRow(QStringLiteral("Имя станции"), StationName);
    layout->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("Пароль программа не хранит: его берёт libpq из ~/.pgpass, файла служб "
                       "или переменной PGPASSWORD. Пустое подключение выключает базу."),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// WithoutPassword() is applied both to the text shown and to the text returned, in keeping with
// the hint that the program stores no password.
std::optional<LabSettings> TLabSettingsDialog::Edit(const LabSettings& settings) {
    Connection->setText(WithoutPassword(settings.connection));
    StationName->setText(settings.station);
    // Cancelling gives nothing, which differs from accepting an empty connection: by the hint
    // above, that turns the database off.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return LabSettings{WithoutPassword(Connection->text().trimmed()),
                       StationName->text().trimmed()};
}

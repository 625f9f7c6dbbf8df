#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "datapage.h"
#include "imagecanvas.h"
#include "laboratorywindow.h"
#include "labqueue.h"
#include "labsettings.h"
#include "labwiring.h"
#include "mainformfixture.h"
#include "modal.h"
#include "namedchild.h"
#include "privateserver.h"
#include "setdialog.h"

// With a laboratory database whose server cannot be reached, measuring goes on as without one:
// each stored measurement, and each clearing, waits in the queue with the station's name and the
// particulars, and the status line counts them.
TEST(Laboratory, WithTheServerDownMeasurementsAreStoredAndQueued) {
    MainFormFixture f;
    f.WriteOneLoadAndScale();
    f.folder.Write("Config/Laboratory.txt",
                   "connection=host=/nonexistent/socket dbname=lab connect_timeout=1\n"
                   "station=ст-1\n");
    const QString image = f.WriteGreyPicture();
    TMainForm& form = f.Start();
    form.resize(1200, 800);
    form.show();
    form.AddImageFile(image);
    form.Particulars = {"Вал 3", "Сталь", "", "petrov"};

    QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
    QTest::mousePress(form.Image, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(form.Image, QPoint(350, 300));
    QTest::mouseMove(form.Image, QPoint(400, 300));
    QTest::mouseRelease(form.Image, Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(f.folder.Read("Data/Rhombic.dat").size(), 28);
    EXPECT_EQ(Named<QLabel>(&form, "LabStatus")->text(), "Лабораторная база: в очереди 1");

    emit form.Data().DatabaseCleared(int(IndenterKind::Rhombic), 1);
    EXPECT_EQ(Named<QLabel>(&form, "LabStatus")->text(), "Лабораторная база: в очереди 2");

    LabQueue queue(f.folder.Path());
    const std::vector<LabEvent> events = queue.Next(10).events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, LabEvent::Kind::Measurement);
    EXPECT_EQ(events[0].station, "ст-1");
    EXPECT_EQ(events[0].method, IndenterKind::Rhombic);
    EXPECT_EQ(events[0].particulars, form.Particulars);
    EXPECT_EQ(events[0].journal.value("scale").toString(), "Объектив 40x");
    EXPECT_EQ(events[1].kind, LabEvent::Kind::Clearing);
    EXPECT_EQ(events[1].values.value("records").toInt(), 1);
    for (const ScriptedPrompter::Box& box : f.prompter.boxes)
        EXPECT_NE(box.caption, "Лабораторная база") << "an unreachable server is no refusal";
}

// Without the settings file there is no laboratory database: nothing is queued, nothing shown.
TEST(Laboratory, OffWithoutItsSettings) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    EXPECT_EQ(form.findChild<QLabel*>("LabStatus"), nullptr);
    emit form.Data().DatabaseCleared(int(IndenterKind::Rhombic), 1);
    EXPECT_FALSE(QFile::exists(f.folder.File(LabQueue::QueueName())));
}

namespace {

// A station: a main window in its own AppFolder, sending to the laboratory database.
struct LabStation {
    LabStation(const QString& connection, const QString& name, const QString& specimen) {
        f.WriteOneLoadAndScale();
        f.folder.Write("Config/Laboratory.txt",
                       ("connection=" + connection + "\nstation=" + name + "\n").toUtf8());
        f.folder.Write("Config/Particulars.txt", ("specimen=" + specimen + "\n").toUtf8());
        image = f.WriteGreyPicture();
        form = &f.Start();
        form->resize(1200, 800);
        form->show();
        form->AddImageFile(image);
        QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
    }
    void Measure(int length) {
        QTest::mousePress(form->Image, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(form->Image, QPoint(300 + length / 2, 300));
        QTest::mouseMove(form->Image, QPoint(300 + length, 300));
        QTest::mouseRelease(form->Image, Qt::LeftButton, {}, QPoint(300 + length, 300));
    }
    QString Status() const { return Named<QLabel>(form, "LabStatus")->text(); }
    MainFormFixture f;
    TMainForm* form = nullptr;
    QString image;
};

// "Найти" and the wait for its answer: true when rows were shown.
bool FindAndWait(TLaboratoryWindow& window) {
    QSignalSpy searched(&window, &TLaboratoryWindow::Searched);
    window.FindButton->click();
    if (!searched.wait(60000)) return false;
    return searched.first().first().toBool();
}

}  // namespace

// Two stations share one server that is stopped while they measure and started again: the
// "Лаборатория" window finds every measurement of both, once each, with its specimen.
TEST(Laboratory, TwoStationsAndAServerThatWasDownFindEveryMeasurementOnce) {
    PrivateServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    ASSERT_TRUE(server.Stop());
    LabStation one(server.Connection(), "ст-1", "Вал 1");
    LabStation two(server.Connection(), "ст-2", "Вал 2");
    for (int n = 0; n < 3; ++n) {
        one.Measure(100 + 10 * n);
        two.Measure(150 + 10 * n);
    }
    EXPECT_EQ(one.Status(), "Лабораторная база: в очереди 3");
    EXPECT_EQ(one.f.folder.Read("Data/Rhombic.dat").size(), 3 * 28) << "measuring went on";
    ASSERT_TRUE(server.Start());
    for (LabStation* station : {&one, &two})
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return station->Status() == "Лабораторная база: подключена"; }, 60000))
            << station->Status().toStdString();

    TLaboratoryWindow& window = one.form->Laboratory->SearchWindow();
    window.SetConnection(server.Connection());
    window.From->setDate(QDate::currentDate().addDays(-1));
    window.To->setDate(QDate::currentDate());
    ASSERT_TRUE(FindAndWait(window));
    ASSERT_EQ(window.Table->rowCount(), 6);
    QMap<QString, int> found;  // station and specimen
    for (int r = 0; r < 6; ++r)
        ++found[window.Table->item(r, 0)->text() + " " + window.Table->item(r, 3)->text()];
    EXPECT_EQ(found, (QMap<QString, int>{{"ст-1 Вал 1", 3}, {"ст-2 Вал 2", 3}}));

    // The rows found are exported as the results export writes its tables.
    const QString csv = one.f.folder.File("Лаборатория");
    one.f.chooser.answers.push_back(Chosen({csv}));
    ASSERT_TRUE(window.ExportButton->isEnabled());
    window.ExportButton->click();
    const QString text = QString::fromUtf8(one.f.folder.Read("Лаборатория.csv"));
    EXPECT_TRUE(text.startsWith("\uFEFFЛабораторная база\r\n")) << text.left(40).toStdString();
    EXPECT_EQ(text.count("\r\nст-1;"), 3);
    EXPECT_EQ(text.count("\r\nст-2;"), 3);
    EXPECT_TRUE(text.endsWith("Всего измерений;6\r\n"));

    window.Station->setText("ст-2");
    ASSERT_TRUE(FindAndWait(window));
    EXPECT_EQ(window.Table->rowCount(), 3);
}

// A server that takes the connection and never answers holds nothing up: the search runs on
// while the window answers, and its failure is told when libpq gives up.
TEST(Laboratory, ASearchWaitsForTheServerWithoutHoldingTheWindow) {
    MainFormFixture f;
    // Listens where libpq looks for the server's socket, and never answers.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(f.folder.File(".s.PGSQL.5432"));
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    const auto closeSocket = qScopeGuard([silent] { close(silent); });
    f.folder.Write(
        "Config/Laboratory.txt",
        ("connection=host=" + f.folder.Path() + " dbname=lab connect_timeout=2\n").toUtf8());
    TMainForm& form = f.Start();
    form.MainToolBar->Laboratory->click();
    TLaboratoryWindow& window = form.Laboratory->SearchWindow();
    ASSERT_TRUE(window.isVisible());

    QSignalSpy searched(&window, &TLaboratoryWindow::Searched);
    window.FindButton->click();
    EXPECT_TRUE(window.Searching());
    EXPECT_FALSE(window.FindButton->isEnabled());
    EXPECT_EQ(window.Count->text(), "Поиск…");
    EXPECT_EQ(searched.count(), 0) << "the click came back before the server answered";
    ASSERT_TRUE(searched.wait(60000));
    EXPECT_FALSE(searched.first().first().toBool());
    EXPECT_TRUE(window.FindButton->isEnabled());
    ASSERT_FALSE(f.prompter.boxes.empty());
    EXPECT_TRUE(
        f.prompter.boxes.back().text.startsWith("Не удалось обратиться к лабораторной базе"));
}

// A login the server refuses is told once, however many measurements follow; they are stored and
// wait in the queue.
TEST(Laboratory, ARefusedLoginIsToldOnceAndMeasuringGoesOn) {
    PrivateServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    LabStation station(server.Connection("intruder"), "ст-1", "Вал 1");
    const auto told = [&] {
        int boxes = 0;
        for (const ScriptedPrompter::Box& box : station.f.prompter.boxes)
            if (box.caption == "Лабораторная база") ++boxes;
        return boxes;
    };
    station.Measure(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return told() == 1; }, 20000));
    station.Measure(120);
    QTest::qWait(3000);  // the sender tries again meanwhile
    station.Measure(140);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(station.f.folder.Read("Data/Rhombic.dat").size(), 3 * 28);
    EXPECT_EQ(station.Status(), "Лабораторная база: в очереди 3");
}

// "Лабораторная база…" in the settings: the connection is kept without a password, and the
// database is turned on and off at once.
TEST(Laboratory, TheSettingsTurnTheDatabaseOnAndOffAndKeepNoPassword) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    const auto edit = [&](const QString& connection, const QString& station) {
        WhenModal([=](QWidget* dialog) {
            Named<QLineEdit>(dialog, "Connection")->setText(connection);
            Named<QLineEdit>(dialog, "StationName")->setText(station);
            Named<QPushButton>(dialog, "OkButton")->click();
        });
        form.SettingsWindow().LabButton->click();
    };
    edit("host=/nonexistent/socket dbname=lab password=secret", "ст-7");
    EXPECT_EQ(ReadLabSettings(f.folder.Path()),
              (LabSettings{"host=/nonexistent/socket dbname=lab", "ст-7"}));
    EXPECT_FALSE(f.folder.Read(LabSettingsName()).contains("secret"));
    ASSERT_NE(form.findChild<QLabel*>("LabStatus"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("LabStatus")->text(), "Лабораторная база: в очереди 0");

    edit("", "ст-7");
    EXPECT_EQ(form.findChild<QLabel*>("LabStatus"), nullptr) << "off again";
    emit form.Data().DatabaseCleared(int(IndenterKind::Rhombic), 1);
    EXPECT_FALSE(QFile::exists(f.folder.File(LabQueue::QueueName())));
}

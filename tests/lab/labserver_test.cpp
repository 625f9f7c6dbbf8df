#include "labserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "labqueue.h"
#include "labsync.h"
#include "privateserver.h"
#include "tempappfolder.h"

using namespace std::chrono_literals;

namespace {

LabEvent Event(const QString& station, int n, QDateTime at = {}) {
    JournalEntry made;
    made.madeAt = at.isValid() ? at : QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)).addSecs(n);
    made.loadKgf = 0.1;
    made.scaleName = QStringLiteral("Объектив 40x");
    made.umPerPixel = 0.25f;
    made.tool = QStringLiteral("отрезок");
    made.particulars = {QStringLiteral("Вал %1").arg(n), "Сталь 45", "Заказ 7", "petrov"};
    return MeasurementEvent(station, IndenterKind::Rhombic,
                            Encode(LengthRecord{10.0f + float(n), 100.0f + float(n)}), made);
}

// A station: its AppFolder with its queue.
struct Station {
    Station() {
        QDir().mkpath(folder.File("Data"));
        queue = std::make_unique<LabQueue>(folder.Path());
    }
    QStringList Append(const QString& name, int count) {
        QStringList keys;
        for (int n = 0; n < count; ++n) {
            const LabEvent event = Event(name, n);
            EXPECT_TRUE(queue->Append(event));
            keys << event.key;
        }
        return keys;
    }
    TempAppFolder folder;
    std::unique_ptr<LabQueue> queue;
};

LabSync::Options Quick(const QString& connection) {
    LabSync::Options options;
    options.connection = connection;
    options.retry = 50ms;
    options.longestRetry = 400ms;
    options.batch = 50;
    return options;
}

// What the window makes of the statuses, as the wiring does: the status line, with the queue's
// count as it stands, and the boxes for the statuses the sender tells.
struct Window {
    explicit Window(Station& station)
        : station(station), notices(station.folder.File(LabQueue::RejectedName())) {}
    std::function<void(const LabStatus&)> Listener() {
        return [this](const LabStatus& status) { Heard(status); };
    }
    // The start and each append show the sender's status at once.
    void Show(LabStatus status) {
        const std::lock_guard lock(mutex);
        status.queued = station.queue->Pending();
        line = LabStatusText(status);
    }
    void Heard(const LabStatus& status) {
        Show(status);
        const std::lock_guard lock(mutex);
        boxes += notices.Heard(status);
        ++heard;
    }
    Station& station;
    LabNotices notices;
    std::mutex mutex;
    QString line;
    QStringList boxes;
    int heard = 0;
};

class LaboratoryDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<PrivateServer>();
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
    }
    // The keys the server holds for a station, in the order they arrived.
    QStringList Stored(const QString& station, const QString& kind = "measurement") {
        LabServer reader;
        QString error;
        EXPECT_TRUE(reader.Connect(server->Connection(), &error)) << error.toStdString();
        QStringList keys;
        if (const auto rows = reader.EventKeys(station, &error))
            for (const auto& [k, key] : *rows)
                if (k == kind) keys << key;
        return keys;
    }
    std::unique_ptr<PrivateServer> server;
};

}  // namespace

TEST_F(LaboratoryDatabase, AMeasurementArrivesWithItsParticulars) {
    Station station;
    const LabEvent event = Event("ст-1", 3);
    ASSERT_TRUE(station.queue->Append(event));
    LabSync sync(*station.queue, Quick(server->Connection()));
    ASSERT_TRUE(sync.WaitDrained(20s)) << sync.Status().error.toStdString();
    EXPECT_EQ(LabStatusText(sync.Status()), "Лабораторная база: подключена");

    LabServer reader;
    ASSERT_TRUE(reader.Connect(server->Connection()));
    LabServer::Search search;
    search.specimen = "вал 3";  // a part, any case
    const auto rows = reader.Find(search);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    const LabServer::Row& row = rows->front();
    EXPECT_EQ(row.key, event.key);
    EXPECT_EQ(row.station, "ст-1");
    EXPECT_EQ(row.method, IndenterKind::Rhombic);
    EXPECT_EQ(row.at, event.at);
    EXPECT_EQ(row.particulars, event.particulars);
    EXPECT_EQ(row.hardness, 103.0);
    EXPECT_TRUE(row.journal.contains("Объектив 40x"));

    // The other criteria.
    const struct {
        const char* what;
        LabServer::Search search;
        size_t found;
    } cases[] = {
        {"its day", {QDate(2026, 12, 17), QDate(2026, 12, 17), {}, {}, {}}, 1},
        {"the day after", {QDate(2026, 12, 18), {}, {}, {}, {}}, 0},
        {"another station", {{}, {}, "ст-2", {}, {}}, 0},
        {"its method", {{}, {}, "ст-1", IndenterKind::Rhombic, {}}, 1},
        {"another method", {{}, {}, {}, IndenterKind::Brinell, {}}, 0},
        {"a quote and a semicolon", {{}, {}, {}, {}, "'; DROP TABLE hardness_events; --"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = reader.Find(c.search);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size(), c.found);
    }
}

// A day searched for is the station's calendar day, also when the server keeps another time zone:
// measurements just after the station's midnight and just before the next are on that day.
TEST_F(LaboratoryDatabase, ASearchedDayIsTheStationsDayWhateverTheServersZone) {
    Station station;
    const QDate day(2026, 12, 17);
    for (const QTime time : {QTime(0, 30), QTime(23, 30)})
        ASSERT_TRUE(station.queue->Append(Event("ст-1", time.hour(), QDateTime(day, time))));
    LabSync sync(*station.queue, Quick(server->Connection()));
    ASSERT_TRUE(sync.WaitDrained(20s)) << sync.Status().error.toStdString();

    // Half a day or more from this station's zone, either way.
    const bool east = QDateTime(day, QTime(12, 0)).offsetFromUtc() >= 0;
    const QString zone = east ? "Etc/GMT+12" : "Pacific/Kiritimati";
    LabServer reader;
    QString error;
    ASSERT_TRUE(
        reader.Connect(server->Connection() + " options='-c TimeZone=" + zone + "'", &error))
        << error.toStdString();
    const struct {
        QDate from, to;
        size_t found;
    } cases[] = {{day, day, 2}, {day.addDays(-1), day.addDays(-1), 0}, {day.addDays(1), {}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        const auto found = reader.Find({c.from, c.to, {}, {}, {}});
        ASSERT_TRUE(found) << error.toStdString();
        EXPECT_EQ(found->size(), c.found);
    }
}

TEST_F(LaboratoryDatabase, ADeletionAndAClearingArrive) {
    Station station;
    const QDateTime at(QDate(2026, 12, 17), QTime(12, 0, 0));
    const LabEvent deletion =
        DeletionEvent("ст-1", IndenterKind::Rhombic, 2, 2, Encode(LengthRecord{12, 120}), {}, at);
    const LabEvent clearing = ClearingEvent("ст-1", IndenterKind::Rhombic, 4, {}, at);
    ASSERT_TRUE(station.queue->Append(deletion));
    ASSERT_TRUE(station.queue->Append(clearing));
    LabSync sync(*station.queue, Quick(server->Connection()));
    ASSERT_TRUE(sync.WaitDrained(20s));
    EXPECT_EQ(Stored("ст-1", "deletion"), QStringList{deletion.key});
    EXPECT_EQ(Stored("ст-1", "clearing"), QStringList{clearing.key});
    LabServer reader;
    ASSERT_TRUE(reader.Connect(server->Connection()));
    EXPECT_EQ(reader.Find({})->size(), 0u) << "the search finds measurements only";
}

// The server stops while a queue of 1 000 events is on its way and starts again: every event
// arrives exactly once, in the order of the queue.
TEST_F(LaboratoryDatabase, AServerStoppedMidQueueGetsEveryEventOnce) {
    Station station;
    QStringList keys = station.Append("ст-1", 1000);
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(5ms);
        return done();
    };
    {
        LabSync sync(*station.queue, Quick(server->Connection()));
        while (station.queue->Pending() > 800) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server->Stop());
        // Whatever the sender had sent by then, these wait for the server.
        keys += station.Append("ст-1", 100);
        sync.Notify();
        ASSERT_TRUE(waitFor([&] { return !sync.Status().connected; }));
        const qsizetype left = station.queue->Pending();
        EXPECT_GE(left, 100);
        EXPECT_TRUE(waitFor([&] {
            return LabStatusText(sync.Status()) ==
                   QStringLiteral("Лабораторная база: в очереди %1").arg(left);
        })) << LabStatusText(sync.Status()).toStdString();
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(sync.WaitDrained(60s)) << sync.Status().error.toStdString();
    }
    EXPECT_EQ(Stored("ст-1"), keys);
}

// A mark lost after the server had the events (a crash before it was written): they are sent
// again, and the server keeps one of each.
TEST_F(LaboratoryDatabase, ASendAgainDoublesNothing) {
    Station station;
    const QStringList keys = station.Append("ст-1", 30);
    const QByteArray queued = station.folder.Read(LabQueue::QueueName());
    {
        LabSync sync(*station.queue, Quick(server->Connection()));
        ASSERT_TRUE(sync.WaitDrained(20s));
    }
    station.folder.Write(LabQueue::QueueName(), queued);
    station.queue = std::make_unique<LabQueue>(station.folder.Path());
    station.queue->Count();
    EXPECT_EQ(station.queue->Pending(), 30);
    {
        LabSync sync(*station.queue, Quick(server->Connection()));
        ASSERT_TRUE(sync.WaitDrained(20s));
    }
    EXPECT_EQ(Stored("ст-1"), keys);
}

TEST_F(LaboratoryDatabase, TwoStationsWriteAtTheSameTime) {
    Station one, two;
    LabSync syncOne(*one.queue, Quick(server->Connection()));
    LabSync syncTwo(*two.queue, Quick(server->Connection()));
    QStringList keysOne, keysTwo;
    std::thread writer([&] {
        for (int n = 0; n < 200; ++n) {
            keysOne += one.Append("ст-1", 1);
            syncOne.Notify();
        }
    });
    for (int n = 0; n < 200; ++n) {
        keysTwo += two.Append("ст-2", 1);
        syncTwo.Notify();
    }
    writer.join();
    ASSERT_TRUE(syncOne.WaitDrained(30s));
    ASSERT_TRUE(syncTwo.WaitDrained(30s));
    EXPECT_EQ(Stored("ст-1"), keysOne);
    EXPECT_EQ(Stored("ст-2"), keysTwo);
}

// A login the server refuses: it is told once, however often the sender tries again, and the queue
// keeps every event. The refusal is known by the server's SQLSTATE, whatever language it speaks.
TEST_F(LaboratoryDatabase, ARefusedLoginIsToldOnceAndTheQueueKeepsEverything) {
    const struct {
        const char* what;
        bool russian;
        QString connection;
        const char* said;  // a word of the server's language in the error
    } cases[] = {
        {"an English server, a role it does not know", false, server->Connection("intruder"),
         "FATAL"},
        {"a Russian server, a role it does not know", true, server->Connection("intruder"),
         "ВАЖНО"},
        {"a Russian server, a database it does not have", true,
         server->Connection() + " dbname=nowhere", "ВАЖНО"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.russian && !server->SpeakRussian()) GTEST_SKIP() << server->error().toStdString();
        Station station;
        station.Append("ст-1", 5);
        Window window(station);
        std::atomic<int> refusals = 0;
        bool refused = false;  // heard on the sending thread only
        {
            LabSync sync(*station.queue, Quick(c.connection), [&](const LabStatus& status) {
                if (status.refused && !refused) ++refusals;
                refused = status.refused;
                window.Heard(status);
            });
            std::this_thread::sleep_for(1500ms);  // several attempts
            EXPECT_TRUE(sync.Status().refused);
            EXPECT_TRUE(sync.Status().error.contains(c.said)) << sync.Status().error.toStdString();
            EXPECT_FALSE(sync.Status().error.contains("LOCATION"));
            EXPECT_EQ(LabStatusText(sync.Status()), "Лабораторная база: в очереди 5");
            station.Append("ст-1", 1);
            sync.Notify();
            std::this_thread::sleep_for(300ms);
        }
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(window.boxes.size(), 1) << window.boxes.join("\n").toStdString();
        EXPECT_EQ(station.queue->Pending(), 6);
    }
}

// A server that is not there is not a refusal: nothing is told, the status line says why.
TEST_F(LaboratoryDatabase, AServerThatIsNotThereIsNoRefusal) {
    Station station;
    station.Append("ст-1", 2);
    Window window(station);
    ASSERT_TRUE(server->Stop());
    {
        LabSync sync(*station.queue, Quick(server->Connection()), window.Listener());
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(sync.Status().connected);
        EXPECT_FALSE(sync.Status().refused);
        EXPECT_FALSE(sync.Status().error.isEmpty());
    }
    EXPECT_EQ(window.boxes, QStringList{});
    EXPECT_EQ(window.line, "Лабораторная база: в очереди 2");
}

// Deleting 60 000 records at once makes one event of 6 MB: it arrives, and the measurements after
// it; sent again, it is stored once.
TEST_F(LaboratoryDatabase, AnEventOfAnySizeArrivesAndTheEventsAfterIt) {
    Station station;
    QByteArray deleted;
    for (int n = 0; n < 60000; ++n) {
        const float h = 10.1f + float(n) / 7;
        deleted += Encode(TriangularRecord{h, h + 0.3f, h + 0.7f, h + 0.33f, 1.0f + h / 3, {}, {}});
    }
    const LabEvent deletion = DeletionEvent("ст-1", IndenterKind::Triangular, 1, 60000, deleted, {},
                                            QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
    ASSERT_GT(EventLine(deletion).size(), 5 << 20);
    ASSERT_TRUE(station.queue->Append(deletion));
    const QStringList keys = station.Append("ст-1", 3);
    const QByteArray queued = station.folder.Read(LabQueue::QueueName());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "sent again" : "sent");
        if (round) {
            station.folder.Write(LabQueue::QueueName(), queued);
            station.queue = std::make_unique<LabQueue>(station.folder.Path());
        }
        Window window(station);
        {
            LabSync sync(*station.queue, Quick(server->Connection()), window.Listener());
            ASSERT_TRUE(sync.WaitDrained(60s)) << sync.Status().error.toStdString();
        }
        EXPECT_EQ(window.line, "Лабораторная база: подключена");
        EXPECT_EQ(Stored("ст-1", "deletion"), QStringList{deletion.key});
        EXPECT_EQ(Stored("ст-1"), keys);
    }
    LabServer reader;
    ASSERT_TRUE(reader.Connect(server->Connection()));
    EXPECT_EQ(reader.Find({})->size(), 3u);
}

// A line of the queue that is not an event (damaged on the disk), or an event the server will not
// take whatever is tried (a NUL in its journal, which jsonb refuses), is set aside with one box
// that names where, and the events after it arrive.
TEST_F(LaboratoryDatabase, ALineThatCannotGoIsSetAsideAndTheEventsAfterItArrive) {
    LabEvent refused = Event("ст-3", 99);
    refused.journal.insert("tool", QString::fromUtf16(u"отрезок\u0000", 8));
    const struct {
        const char* what;
        const char* station;
        QByteArray line;
        const char* told;  // a word of the box
    } cases[] = {
        {"a damaged line", "ст-2", "{\"key\":\"ст-1/x\"", "прочитать"},
        {"an event the server refuses", "ст-3", EventLine(refused), "не принял"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Station station;
        QStringList keys = station.Append(c.station, 2);
        station.queue.reset();
        station.folder.Write(LabQueue::QueueName(),
                             station.folder.Read(LabQueue::QueueName()) + c.line + '\n');
        station.queue = std::make_unique<LabQueue>(station.folder.Path());
        keys += station.Append(c.station, 3);
        Window window(station);
        {
            LabSync sync(*station.queue, Quick(server->Connection()), window.Listener());
            ASSERT_TRUE(sync.WaitDrained(20s)) << sync.Status().error.toStdString();
        }
        EXPECT_EQ(Stored(c.station), keys);
        const QByteArray setAside = station.folder.Read(LabQueue::RejectedName());
        if (const std::optional<LabEvent> event = ParseEventLine(c.line))
            EXPECT_EQ(ParseEventLine(setAside.chopped(1)), event);
        else
            EXPECT_EQ(setAside, c.line + '\n');
        ASSERT_EQ(window.boxes.size(), 1) << window.boxes.join("\n").toStdString();
        EXPECT_TRUE(window.boxes[0].contains(c.told)) << window.boxes[0].toStdString();
        EXPECT_TRUE(window.boxes[0].contains(
            QDir::toNativeSeparators(station.folder.File(LabQueue::RejectedName()))));
        EXPECT_EQ(window.line, "Лабораторная база: подключена");
    }
}

// Each delivery is heard: an event appended after the queue was drained, which the window counts
// at once ("в очереди 1"), is not left on the status line once it is sent.
TEST_F(LaboratoryDatabase, TheStatusLineIsTrueAfterEveryDelivery) {
    Station station;
    Window window(station);
    LabSync sync(*station.queue, Quick(server->Connection()), window.Listener());
    ASSERT_TRUE(sync.WaitDrained(20s)) << sync.Status().error.toStdString();
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // As the wiring's append does.
        station.Append("ст-1", 1);
        window.Show(sync.Status());
        const int heard = [&] {
            const std::lock_guard lock(window.mutex);
            return window.heard;
        }();
        sync.Notify();
        ASSERT_TRUE(sync.WaitDrained(20s));
        for (int i = 0; i < 2000; ++i) {
            {
                const std::lock_guard lock(window.mutex);
                if (window.heard > heard) break;
            }
            std::this_thread::sleep_for(5ms);
        }
        const std::lock_guard lock(window.mutex);
        EXPECT_GT(window.heard, heard) << "the delivery was not heard";
        EXPECT_EQ(window.line, "Лабораторная база: подключена");
    }
}

// Something other than a file in the place of the mark or of the queue (a folder, a FIFO that an
// ordinary open would wait on for ever): the start does not wait, it is told once with its path,
// and what can go goes once, instead of the first batch sent again for ever.
TEST_F(LaboratoryDatabase, AQueueFileThatIsNotAFileIsToldAndNothingIsSentForEver) {
    const auto makeFolder = [](const QString& path) { return QDir().mkpath(path); };
    const struct {
        const char* what;
        QString name;
        std::function<bool(const QString&)> make;
        bool eventsGo;
    } cases[] = {
        {"a folder for the mark", LabQueue::SentName(), makeFolder, true},
        {"a FIFO for the mark", LabQueue::SentName(), MakeFifo, true},
        {"a FIFO for the queue", LabQueue::QueueName(), MakeFifo, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("ст-%1").arg(10 + n++);
        Station station;
        station.queue.reset();
        const QString path = station.folder.File(c.name);
        ASSERT_TRUE(c.make(path));
        station.queue = std::make_unique<LabQueue>(station.folder.Path());
        QStringList keys;
        for (int i = 0; i < 120; ++i) {
            const LabEvent event = Event(name, i);
            if (station.queue->Append(event)) keys << event.key;
        }
        EXPECT_EQ(keys.size(), c.eventsGo ? 120 : 0);
        Window window(station);
        {
            LabSync sync(*station.queue, Quick(server->Connection()), window.Listener());
            window.Show(sync.Status());  // as the wiring's start does
            ASSERT_TRUE(sync.WaitDrained(20s)) << sync.Status().fileProblem.toStdString();
            EXPECT_TRUE(sync.Status().fileProblem.contains(QDir::toNativeSeparators(path)))
                << sync.Status().fileProblem.toStdString();
        }
        EXPECT_EQ(Stored(name), keys);
        EXPECT_EQ(window.boxes.size(), 1) << window.boxes.join("\n").toStdString();
        EXPECT_EQ(window.line, "Лабораторная база: подключена");
        EXPECT_TRUE(QFileInfo::exists(path)) << "what stands in the file's place is left as it is";
        EXPECT_EQ(QFileInfo::exists(station.folder.File(LabQueue::QueueName())), !c.eventsGo)
            << "a queue sent is removed";
    }
}

// A server that takes the connection and never answers: the connection's own timeout ends the
// wait, and it is no refusal.
TEST(LabServerConnect, AServerThatNeverAnswersIsLeftAtItsTimeout) {
    QTemporaryDir dir(QStringLiteral("/tmp/hardness-mute-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(dir.filePath(".s.PGSQL.5432"));
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listening, 4), 0);  // the connection waits in the backlog, unanswered
    LabServer server;
    QString error;
    bool refused = true;
    EXPECT_FALSE(server.Connect("host=" + dir.path() + " connect_timeout=2", &error, &refused));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(error.isEmpty());
    ::close(listening);
}

#include "labqueue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QSysInfo>
#include <functional>

#include "diskfull.h"
#include "labexport.h"
#include "labsettings.h"
#include "tempappfolder.h"

namespace {

LabEvent Event(int n) {
    JournalEntry made;
    made.madeAt = QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)).addSecs(n);
    made.loadKgf = 0.1;
    made.scaleName = QStringLiteral("Объектив 40x");
    made.umPerPixel = 0.25f;
    made.tool = QStringLiteral("отрезок");
    made.particulars = {QStringLiteral("Вал %1").arg(n), "Сталь", "", "petrov"};
    return MeasurementEvent("ст-1", IndenterKind::Rhombic,
                            Encode(LengthRecord{10.0f + float(n), 100.0f + float(n)}), made);
}

QStringList Keys(const std::vector<LabEvent>& events) {
    QStringList keys;
    for (const LabEvent& e : events) keys << e.key;
    return keys;
}

class LabQueueFiles : public ::testing::Test {
  protected:
    void SetUp() override { QDir().mkpath(folder.File("Data")); }
    TempAppFolder folder;
};

}  // namespace

TEST(LabEvents, ALineHoldsTheWholeEvent) {
    const LabEvent measured = Event(1);
    EXPECT_TRUE(measured.key.startsWith("ст-1/"));
    EXPECT_EQ(measured.hardness, 101.0);
    EXPECT_EQ(measured.values.value("length").toDouble(), 11.0);
    const TestParticulars p{"Вал \"2\"; x", "", "", "ivanov"};
    const QDateTime at(QDate(2026, 12, 17), QTime(11, 0, 0, 250));
    const LabEvent cases[] = {
        measured,
        DeletionEvent(
            "ст-1", IndenterKind::Brinell, 2, 3,
            Encode(BrinellRecord{1.1f, 200, 0, 0}) + Encode(BrinellRecord{1.2f, 210, 0, 0}), p, at),
        ClearingEvent("ст-1", IndenterKind::Quadratic, 12, p, at),
        ClearingEvent("C:\\ст \"1\"", IndenterKind::Triangular, 0,
                      {"a\\b\x01c", "ё/\u2028", "", ""}, at),
    };
    for (const LabEvent& event : cases) {
        const QByteArray line = EventLine(event);
        EXPECT_FALSE(line.contains('\n'));
        EXPECT_EQ(ParseEventLine(line), event) << line.toStdString();
    }
    EXPECT_EQ(cases[1].values.value("records").toArray().size(), 2);
    EXPECT_NE(cases[1].key, cases[2].key);
    for (const char* junk : {"", "{}", "not json", "{\"key\":\"k\",\"kind\":\"other\"}"})
        EXPECT_EQ(ParseEventLine(junk), std::nullopt) << junk;
}

TEST_F(LabQueueFiles, EventsLeaveInOrderAndTheQueueEndsWhenAllAreSent) {
    LabQueue queue(folder.Path());
    std::vector<LabEvent> events;
    for (int n = 0; n < 5; ++n) {
        events.push_back(Event(n));
        ASSERT_TRUE(queue.Append(events.back()));
    }
    EXPECT_EQ(queue.Pending(), 5);
    const LabQueue::Batch first = queue.Next(2);
    EXPECT_EQ(Keys(first.events), Keys({events[0], events[1]}));
    EXPECT_EQ(Keys(queue.Next(2).events), Keys(first.events)) << "nothing leaves before its mark";
    ASSERT_TRUE(queue.MarkSent(first));
    EXPECT_EQ(queue.Pending(), 3);

    // The mark outlives the program; what follows it is sent by the next.
    LabQueue reopened(folder.Path());
    EXPECT_EQ(reopened.Pending(), LabQueue::kUncounted)
        << "counted by the sender, not at the start";
    reopened.Count();
    EXPECT_EQ(reopened.Pending(), 3);
    const LabQueue::Batch rest = reopened.Next(10);
    EXPECT_EQ(Keys(rest.events), Keys({events[2], events[3], events[4]}));
    ASSERT_TRUE(reopened.MarkSent(rest));
    EXPECT_EQ(reopened.Pending(), 0);
    EXPECT_FALSE(QFile::exists(folder.File(LabQueue::QueueName())));
    EXPECT_FALSE(QFile::exists(folder.File(LabQueue::SentName())));
    EXPECT_TRUE(reopened.Next(10).empty());
}

// A crash can cut the last line short, or leave a mark of a queue that was removed after it; a
// line can be damaged on the disk. No event appended whole is lost for it, the lines that are
// not events are set aside in a file of their own, and the events after them go on.
TEST_F(LabQueueFiles, DamageCostsOnlyTheLineItCutAndThatIsSetAside) {
    const QByteArray cut = EventLine(Event(7)).left(30);
    const struct {
        const char* what;
        QByteArray before;
        QByteArray mark;
        QByteArray setAside;
    } cases[] = {
        {"a line cut short", cut, {}, cut + '\n'},
        {"a mark beyond the queue", {}, "999999\n", {}},
        {"a line that is not an event", "garbage\n", {}, "garbage\n"},
        {"lines that are not events between events",
         EventLine(Event(2)) + "\n{}\n\nnot json\n" + EventLine(Event(3)) + '\n',
         {},
         "{}\nnot json\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name :
             {LabQueue::QueueName(), LabQueue::SentName(), LabQueue::RejectedName()})
            QFile::remove(folder.File(name));
        if (!c.before.isEmpty()) folder.Write(LabQueue::QueueName(), c.before);
        if (!c.mark.isEmpty()) folder.Write(LabQueue::SentName(), c.mark);
        const std::vector<LabEvent> before = [&] {
            std::vector<LabEvent> events;
            for (const QByteArray& line : c.before.split('\n'))
                if (std::optional<LabEvent> event = ParseEventLine(line)) events.push_back(*event);
            return events;
        }();
        LabQueue queue(folder.Path());
        queue.Count();
        const LabEvent event = Event(1);
        ASSERT_TRUE(queue.Append(event));
        std::vector<LabEvent> sent;
        for (LabQueue::Batch batch = queue.Next(10); !batch.empty(); batch = queue.Next(10)) {
            EXPECT_TRUE(batch.events.empty() || batch.rejected.empty())
                << "events are never held up by lines to set aside";
            sent.insert(sent.end(), batch.events.begin(), batch.events.end());
            ASSERT_TRUE(queue.MarkSent(batch));
        }
        std::vector<LabEvent> expected = before;
        expected.push_back(event);
        EXPECT_EQ(Keys(sent), Keys(expected));
        EXPECT_EQ(queue.Pending(), 0);
        EXPECT_EQ(queue.SetAside(), c.setAside.count('\n'));
        EXPECT_EQ(QFile::exists(folder.File(LabQueue::RejectedName())), !c.setAside.isEmpty());
        EXPECT_EQ(QFile(folder.File(LabQueue::RejectedName())).exists()
                      ? folder.Read(LabQueue::RejectedName())
                      : QByteArray(),
                  c.setAside);
        EXPECT_EQ(queue.Problem(), "");
    }
}

// Deleting 60 000 records makes one event of 6 MB, longer than the queue reads at once: it goes
// whole, and the events after it follow.
TEST_F(LabQueueFiles, AnEventLongerThanABatchIsReadWhole) {
    QByteArray deleted;
    for (int n = 0; n < 60000; ++n) {
        const float h = 10.1f + float(n) / 7;
        deleted += Encode(TriangularRecord{h, h + 0.3f, h + 0.7f, h + 0.33f, 1.0f + h / 3, {}, {}});
    }
    const LabEvent deletion = DeletionEvent("ст-1", IndenterKind::Triangular, 1, 60000, deleted, {},
                                            QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
    ASSERT_GT(EventLine(deletion).size(), 5 << 20);
    LabQueue queue(folder.Path());
    std::vector<LabEvent> events{deletion, Event(1), Event(2)};
    for (const LabEvent& e : events) ASSERT_TRUE(queue.Append(e));
    std::vector<LabEvent> sent;
    for (LabQueue::Batch batch = queue.Next(500); !batch.empty(); batch = queue.Next(500)) {
        sent.insert(sent.end(), batch.events.begin(), batch.events.end());
        ASSERT_TRUE(queue.MarkSent(batch));
    }
    ASSERT_EQ(Keys(sent), Keys(events));
    EXPECT_EQ(sent.front(), deletion);
    EXPECT_EQ(queue.Pending(), 0);
}

// Something other than a regular file in the place of one of the queue's files (a FIFO, which an
// ordinary open would wait on for ever, or a folder) is refused at once and told with its path;
// the events go on wherever they can.
TEST_F(LabQueueFiles, AQueueFileThatIsNotAFileIsRefusedWithoutWaiting) {
    const auto makeFolder = [](const QString& path) { return QDir().mkpath(path); };
    const struct {
        const char* what;
        QString name;
        std::function<bool(const QString&)> make;
        bool eventsGo;
    } cases[] = {
        {"a FIFO for the queue", LabQueue::QueueName(), MakeFifo, false},
        {"a folder for the queue", LabQueue::QueueName(), makeFolder, false},
        {"a FIFO for the mark", LabQueue::SentName(), MakeFifo, true},
        {"a folder for the mark", LabQueue::SentName(), makeFolder, true},
        {"a FIFO for the lines set aside", LabQueue::RejectedName(), MakeFifo, true},
        {"a folder for the lines set aside", LabQueue::RejectedName(), makeFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder.File("Data")).removeRecursively();
        QDir().mkpath(folder.File("Data"));
        const QString path = folder.File(c.name);
        ASSERT_TRUE(c.make(path));
        LabQueue queue(folder.Path());
        const QString shown = QDir::toNativeSeparators(path);
        if (c.name != LabQueue::RejectedName()) {
            EXPECT_TRUE(queue.Problem().contains(shown)) << queue.Problem().toStdString();
        }
        queue.Count();
        std::vector<LabEvent> events;
        for (int n = 0; n < 5; ++n) {
            events.push_back(Event(n));
            const FileStatus appended = queue.Append(events.back());
            EXPECT_EQ(bool(appended), c.eventsGo);
            EXPECT_EQ(appended.reason.isEmpty(), c.eventsGo);
        }
        if (!c.eventsGo) {
            EXPECT_TRUE(queue.Next(10).empty());
            EXPECT_TRUE(queue.Problem().contains(shown));
            continue;
        }
        // Two batches of events, a damaged line between them, and nothing sent twice: a mark
        // that cannot be written is kept by the queue.
        if (c.name == LabQueue::RejectedName()) {
            std::vector<LabEvent> sent;
            LabQueue::Batch batch = queue.Next(10);
            ASSERT_EQ(Keys(batch.events), Keys(events));
            ASSERT_TRUE(queue.MarkSent(batch));
            folder.Write(LabQueue::QueueName(), folder.Read(LabQueue::QueueName()) + "garbage\n");
            queue.Append(Event(9));
            batch = queue.Next(10);
            EXPECT_EQ(batch.rejected, std::vector<QByteArray>{"garbage"});
            EXPECT_FALSE(queue.MarkSent(batch)) << "the line is not lost";
            EXPECT_TRUE(queue.Problem().contains(shown)) << queue.Problem().toStdString();
            EXPECT_EQ(queue.Next(10).rejected, batch.rejected);
            continue;
        }
        const LabQueue::Batch first = queue.Next(3);
        ASSERT_TRUE(queue.MarkSent(first));
        EXPECT_TRUE(queue.Problem().contains(shown)) << queue.Problem().toStdString();
        const LabQueue::Batch rest = queue.Next(3);
        EXPECT_EQ(Keys(rest.events), Keys({events[3], events[4]}));
        ASSERT_TRUE(queue.MarkSent(rest));
        EXPECT_EQ(queue.Pending(), 0);
        EXPECT_FALSE(QFile::exists(folder.File(LabQueue::QueueName())));
        EXPECT_TRUE(QFileInfo::exists(path)) << "what stands in the mark's place is left as it is";
    }
}

// A mark the disk will not take: the events are not sent again while the program runs, and the
// problem is told until a mark is written again.
TEST_F(LabQueueFiles, AMarkThatCannotBeWrittenIsKeptAndTold) {
    LabQueue queue(folder.Path());
    std::vector<LabEvent> events;
    for (int n = 0; n < 6; ++n) {
        events.push_back(Event(n));
        ASSERT_TRUE(queue.Append(events.back()));
    }
    {
        FailingDisk disk("LabQueue.sent", FileStep::Rename, EACCES);
        ASSERT_TRUE(queue.MarkSent(queue.Next(2)));
        EXPECT_TRUE(
            queue.Problem().contains(QDir::toNativeSeparators(folder.File(LabQueue::SentName()))));
        EXPECT_EQ(Keys(queue.Next(2).events), Keys({events[2], events[3]}));
    }
    ASSERT_TRUE(queue.MarkSent(queue.Next(2)));
    EXPECT_EQ(queue.Problem(), "");
    EXPECT_EQ(folder.Read(LabQueue::SentName()).trimmed().toLongLong(),
              folder.Read(LabQueue::QueueName()).indexOf(EventLine(events[4])));
}

TEST_F(LabQueueFiles, AFailedAppendLeavesTheQueueAsItWas) {
    LabQueue queue(folder.Path());
    ASSERT_TRUE(queue.Append(Event(1)));
    const QByteArray before = folder.Read(LabQueue::QueueName());
    {
        FailingDisk disk("LabQueue");
        EXPECT_FALSE(queue.Append(Event(2)));
    }
    EXPECT_EQ(folder.Read(LabQueue::QueueName()), before);
    EXPECT_EQ(queue.Pending(), 1);
}

// The settings never keep a password, whatever form the connection string has.
TEST(LabSettingsFile, NoPasswordIsEverKept) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"service=lab", "service=lab"},
        {"host=db.lab dbname=hard user=st1 password=secret", "host=db.lab dbname=hard user=st1"},
        {"password='a \\' b' host=db", "host=db"},
        {"PASSWORD = x host=db", "host=db"},
        {"postgresql://st1:secret@db.lab/hard", "postgresql://st1@db.lab/hard"},
        {"postgresql://db.lab/hard?password=secret&sslmode=require",
         "postgresql://db.lab/hard?sslmode=require"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutPassword(c.given), c.kept) << c.given;

    TempAppFolder folder;
    QDir().mkpath(folder.File("Config"));
    EXPECT_EQ(ReadLabSettings(folder.Path()), LabSettings{}) << "off without the file";
    ASSERT_TRUE(WriteLabSettings(folder.Path(), {"host=db password=secret", "ст-1"}));
    EXPECT_FALSE(folder.Read(LabSettingsName()).contains("secret"));
    EXPECT_EQ(ReadLabSettings(folder.Path()), (LabSettings{"host=db", "ст-1"}));
    EXPECT_EQ(StationName({"host=db", ""}), QSysInfo::machineHostName());
}

TEST(LabExport, RowsAreWrittenAsTheResultsExportWritesThem) {
    LabServer::Row row;
    row.station = "ст-1";
    row.method = IndenterKind::Brinell;
    row.at = QDateTime(QDate(2026, 12, 17), QTime(10, 0, 5));
    row.particulars = {"Вал; 3", "Сталь", "", "petrov"};
    row.hardness = 201.26;
    row.journal = R"({"load_kgf":0.1,"scale":"Объектив 40x","um_per_pixel":0.25,"image":"a.bmp"})";
    LabServer::Row bare = row;
    bare.hardness.reset();
    bare.journal.clear();
    LabServer::Search search;
    search.station = "ст-1";
    search.specimen = "Вал";
    const QStringList lines =
        QString::fromUtf8(
            LabRowsCsv({row, bare}, search, QDateTime(QDate(2026, 12, 18), QTime(9, 0))).mid(3))
            .split("\r\n");
    const QStringList expected{
        "Лабораторная база",
        "Станция;ст-1",
        "Образец;Вал",
        "Дата экспорта;18.12.2026 09:00:00",
        "",
        "Станция;Метод;Дата и время;Образец;Материал;Заказчик / заказ;Оператор;Твёрдость;"
        "Нагрузка, кгс;Шкала;мкм/пиксель;Изображение",
        "ст-1;Твердость по Бринеллю;17.12.2026 10:00:05;\"Вал; 3\";Сталь;;petrov;201,3;0,100;"
        "Объектив 40x;0,25;a.bmp",
        "ст-1;Твердость по Бринеллю;17.12.2026 10:00:05;\"Вал; 3\";Сталь;;petrov;;;;;",
        "",
        "Всего измерений;2",
        "",
    };
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

#include "labqueue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QSysInfo>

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
    EXPECT_EQ(reopened.Pending(), LabQueue::kUncounted) << "counted by the sender, not at the start";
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

// A crash can cut the last line short, or leave a mark of a queue that was removed after it; no
// event that was appended whole is lost for it.
TEST_F(LabQueueFiles, DamageCostsOnlyTheLineItCut) {
    const struct {
        const char* what;
        QByteArray before;
        QByteArray mark;
    } cases[] = {
        {"a line cut short", EventLine(Event(7)).left(30), {}},
        {"a mark beyond the queue", {}, "999999\n"},
        {"a line that is not an event", "garbage\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.File(LabQueue::QueueName()));
        QFile::remove(folder.File(LabQueue::SentName()));
        if (!c.before.isEmpty()) folder.Write(LabQueue::QueueName(), c.before);
        if (!c.mark.isEmpty()) folder.Write(LabQueue::SentName(), c.mark);
        LabQueue queue(folder.Path());
        const LabEvent event = Event(1);
        ASSERT_TRUE(queue.Append(event));
        const LabQueue::Batch batch = queue.Next(10);
        EXPECT_EQ(Keys(batch.events), Keys({event}));
        ASSERT_TRUE(queue.MarkSent(batch));
        EXPECT_EQ(queue.Pending(), 0);
    }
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

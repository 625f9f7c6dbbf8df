#include "stagehealth.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>

#include "simulatedstage.h"

namespace {

const QString kAttention = QStringLiteral("Внимание !");
const QString kDanger = QStringLiteral("Опасно !");
const QString kQuestion = QStringLiteral("Устраните проблему. Проверить состояние ?");

QString HighTemperature(const char* t) {
    return QStringLiteral("Высокая температура %1°C близка к критической 70°C.\n")
               .arg(QLatin1String(t)) +
           kQuestion;
}
QString LowVoltage(const char* v) {
    return QStringLiteral("Низкое напряжение %1 Вольт.\n").arg(QLatin1String(v)) + kQuestion;
}
QString HighVoltage(const char* v) {
    return QStringLiteral("Высокое напряжение %1 Вольт.\n").arg(QLatin1String(v)) + kQuestion;
}

struct Box {
    QString caption;
    QString text;
};

}  // namespace

TEST(ModuleMessage, IsOwnedByTheCallersWindowAndCutTo255Characters) {
    TestStageHost host;
    const QString longText(300, QChar(u'ж'));
    EXPECT_EQ(ShowModuleMessage(host, 77, longText, longText), Prompter::Yes);
    ASSERT_EQ(host.prompter.boxes.size(), 1);
    EXPECT_EQ(host.owners, (std::vector<uint32_t>{77}));
    EXPECT_EQ(host.prompter.boxes[0].caption, QString(255, QChar(u'ж')));
    EXPECT_EQ(host.prompter.boxes[0].text, QString(255, QChar(u'ж')));
    EXPECT_EQ(host.prompter.boxes[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(host.prompter.boxes[0].buttons, Prompter::Buttons(Prompter::Yes) | Prompter::No);
}

TEST(HealthCheck, WarnsAboutEachValueOutOfRangeAndReadsAgainAfterYes) {
    // The controller is put right when the operator has answered every queued box with Yes.
    const struct {
        const char* name;
        uint32_t controller;
        float celsius;
        float volts;
        std::deque<Prompter::Button> answers;
        std::vector<Box> boxes;
        bool result;
    } cases[] = {
        {"on the thresholds", 0, 60.0f, 7.0f, {}, {}, true},
        {"high voltage threshold", 1, 20.0f, 40.0f, {}, {}, true},
        {"hot, then fixed",
         0,
         61.0f,
         24.0f,
         {Prompter::Yes},
         {{kAttention, HighTemperature("61")}},
         true},
        {"hot and low on one reading",
         0,
         65.0f,
         6.5f,
         {Prompter::Yes, Prompter::Yes},
         {{kAttention, HighTemperature("65")}, {kAttention, LowVoltage("6,5")}},
         true},
        {"decimals",
         2,
         65.3f,
         6.84f,
         {Prompter::Yes, Prompter::Yes},
         {{kAttention, HighTemperature("65,3")}, {kAttention, LowVoltage("6,8")}},
         true},
        {"declined at once",
         0,
         65.0f,
         6.5f,
         {Prompter::No},
         {{kAttention, HighTemperature("65")}},
         false},
        {"dangerous voltage declined",
         1,
         30.0f,
         45.0f,
         {Prompter::No},
         {{kDanger, HighVoltage("45")}},
         false},
        {"a closed box is no",
         0,
         30.0f,
         3.0f,
         {Prompter::Cancel},
         {{kAttention, LowVoltage("3")}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedStage s;
        ASSERT_TRUE(s.Open());
        s.sim.SetTemperature(c.controller, c.celsius);
        s.sim.SetVoltage(c.controller, c.volts);
        s.host.prompter.answers = c.answers;
        s.host.onMessage = [&] {
            if (s.host.prompter.answers.empty()) {
                s.sim.SetTemperature(c.controller, 35);
                s.sim.SetVoltage(c.controller, 24);
            }
        };
        EXPECT_EQ(CheckControllers(*s.stage), c.result);
        ASSERT_EQ(s.host.prompter.boxes.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(s.host.prompter.boxes[i].caption, c.boxes[i].caption);
            EXPECT_EQ(s.host.prompter.boxes[i].text, c.boxes[i].text);
        }
        for (uint32_t owner : s.host.owners) EXPECT_EQ(owner, 0x1234u);
        // One reading per pass: a second one after the answers that were all Yes.
        const int passes = c.boxes.empty() ? 1 : (c.result ? 2 : 1);
        EXPECT_EQ(s.sim.Report(c.controller).StateReads, passes);
    }
}

namespace {

// A stage whose tester answers quickly: pulse 100 ms, wait 100 ms, the tester reacting 20 ms
// after the pulse and busy for 300 ms (simulated times are ten times these).
struct TesterStage : SimulatedStage {
    explicit TesterStage(const QByteArray& common = "PulseDuration=100\nWaitBusy=100\n")
        : SimulatedStage(QStringLiteral(USMC_SIM), 10) {
        WriteStageIni("[Common]\n" + common);
        sim.SetTester(kTesterReacts, 200, 3000);
        if (!Open()) ADD_FAILURE() << "the simulated stage did not open";
        stage->InitAxisMode(0);
    }
};

const QString kNoLoad =
    QStringLiteral("Приложение нагрузки не происходит!\nВернуться в исходное состояние ?");

}  // namespace

TEST(TesterHandshake, OneIndentationTakesThePulseTheWaitAndTheTestersCycle) {
    TesterStage s;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(TriggerIndentation(*s.stage, 0));
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_TRUE(s.host.prompter.boxes.isEmpty());
    ASSERT_EQ(s.sim.PulseCount(), 1);
    double start = 0, end = 0;
    s.sim.GetPulse(0, &start, &end);
    EXPECT_GE(end - start, 100 * 10);                     // PulseDuration, simulated
    EXPECT_GE(s.sim.NowMs(), s.sim.TesterBusyUntilMs());  // returned after the load cycle
    EXPECT_GE(elapsedMs, 100 + 100);
    EXPECT_GE(elapsedMs, 100 + 20 + 300);
    // The pulse and the wait before the busy line is read, then short pauses between its reads.
    ASSERT_GE(s.host.sleeps.size(), 3u);
    EXPECT_EQ(s.host.sleeps[0], 100);
    EXPECT_EQ(s.host.sleeps[1], 100);
    for (size_t i = 2; i < s.host.sleeps.size(); ++i)
        EXPECT_EQ(s.host.sleeps[i], StageController::kPollMs);
    // The output idles at its configured polarity again.
    EXPECT_EQ(s.stage->ModeBuffer[0].SyncOutInverted, kUsmcTrue);
}

TEST(TesterHandshake, ATesterThatDoesNotReactIsReported) {
    for (Prompter::Button answer : {Prompter::Yes, Prompter::No}) {
        TesterStage s;
        s.sim.SetTester(kTesterNeverReacts, 0, 0);
        s.host.prompter.answers = {answer};
        // Yes: return to the start point (false); No: go on with the series at once.
        EXPECT_EQ(TriggerIndentation(*s.stage, 0), answer == Prompter::No);
        ASSERT_EQ(s.host.prompter.boxes.size(), 1);
        EXPECT_EQ(s.host.prompter.boxes[0].caption, kAttention);
        EXPECT_EQ(s.host.prompter.boxes[0].text, kNoLoad);
        EXPECT_EQ(s.sim.PulseCount(), 1);
    }
}

TEST(TesterHandshake, ATesterThatStaysBusyEndsTheWaitAfterBusyTimeout) {
    TesterStage s("PulseDuration=10\nWaitBusy=50\nBusyTimeout=300\n");
    s.sim.SetTester(kTesterNeverEnds, 0, 0);
    // Yes waits another BusyTimeout, No ends the run.
    s.host.prompter.answers = {Prompter::Yes, Prompter::No};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(TriggerIndentation(*s.stage, 0));
    EXPECT_GE(clock.elapsed(), 2 * 300);  // two whole BusyTimeouts
    ASSERT_EQ(s.host.prompter.boxes.size(), 2);
    for (const auto& box : s.host.prompter.boxes) {
        EXPECT_EQ(box.caption, kAttention);
        // The question says what "No" leaves behind.
        EXPECT_EQ(box.text,
                  QStringLiteral("Нагружение не закончилось за 0,3 с.\nПродолжить ожидание ?\n"
                                 "Если ответить «Нет», стол останется на месте до окончания "
                                 "нагружения."));
    }
    // The tester still holds the indenter: the stage refuses to move, and says why.
    EXPECT_TRUE(s.stage->TesterLoaded());
    EXPECT_FALSE(s.stage->MoveBy(0, 100));
    EXPECT_EQ(s.stage->LastRefusal, QStringLiteral("Стол не двигается, пока идёт нагружение."));
    EXPECT_EQ(s.sim.Report(0).Starts, 0);
}

TEST(TesterHandshake, AStopDuringTheLoadEndsTheHandshakeOnlyOnceTheTesterHasLetGo) {
    TesterStage s;
    // The stop arrives during the wait before the busy line is read.
    s.host.onSleep = [&] {
        if (s.sim.PulseCount() == 1) s.stage->AbortRequested = true;
    };
    EXPECT_FALSE(TriggerIndentation(*s.stage, 0));
    EXPECT_TRUE(s.host.prompter.boxes.isEmpty());
    double start = 0, end = 0;
    ASSERT_TRUE(s.sim.GetPulse(0, &start, &end));
    EXPECT_GE(end - start, 100 * 10);                     // the pulse kept its length
    EXPECT_GE(s.sim.NowMs(), s.sim.TesterBusyUntilMs());  // and the load its end
    EXPECT_FALSE(s.stage->TesterLoaded());
    EXPECT_EQ(s.stage->ModeBuffer[0].SyncOutInverted, kUsmcTrue);
}

TEST(TesterHandshake, NoPulseForAnAbsentAxisOrAfterAStopRequest) {
    TesterStage s;
    EXPECT_FALSE(TriggerIndentation(*s.stage, -1));
    EXPECT_FALSE(TriggerIndentation(*s.stage, 3));
    s.stage->AbortRequested = true;
    EXPECT_FALSE(TriggerIndentation(*s.stage, 0));
    EXPECT_EQ(s.sim.PulseCount(), 0);
    EXPECT_TRUE(s.host.sleeps.empty());
}

namespace {

// Waits, handling nothing, until `done` or five seconds.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000) return false;
        QThread::msleep(2);
    }
    return true;
}

// A pulse given by hand, as a handshake gives it: on, PulseDuration, off.
void Pulse(TesterStage& s) {
    s.stage->InitAxisMode(1);  // Y, whose moves are tried
    s.stage->StartTesterPulse(0);
    QThread::msleep(100);
    s.stage->EndTesterPulse();
}

}  // namespace

TEST(TesterInterlock, AfterAPulseOnlyTheTesterOrTheOperatorLetsTheStageMove) {
    const QString refusal = QStringLiteral("Стол не двигается, пока идёт нагружение.");
    {
        SCOPED_TRACE("a tester that starts its load after WaitBusy");
        TesterStage s;
        s.sim.SetTester(kTesterReacts, 3000, 3000);  // 300 ms after the pulse, for 300 ms
        Pulse(s);
        QThread::msleep(150);  // WaitBusy has passed, the line still reads inactive
        EXPECT_TRUE(s.stage->TesterLoaded());
        EXPECT_FALSE(s.stage->MoveBy(1, 100));
        EXPECT_EQ(s.stage->LastRefusal, refusal);
        // Watched as the handshake watches it, until the load is over.
        ASSERT_TRUE(WaitUntil([&] {
            s.stage->TesterLoaded();
            return s.stage->BusySeen() && s.sim.TesterBusyUntilMs() < s.sim.NowMs();
        }));
        // The load is over: the interlock holds until the line has been quiet for WaitBusy.
        EXPECT_TRUE(s.stage->TesterLoaded());
        EXPECT_FALSE(s.stage->MoveBy(1, 100));
        EXPECT_EQ(s.sim.Report(1).Starts, 0);
        ASSERT_TRUE(WaitUntil([&] { return !s.stage->TesterLoaded(); }));
        EXPECT_TRUE(s.stage->MoveBy(1, 100));
    }
    {
        SCOPED_TRACE("a tester that never starts: the operator's answer");
        TesterStage s;
        s.sim.SetTester(kTesterNeverReacts, 0, 0);
        Pulse(s);
        QThread::msleep(150);
        EXPECT_TRUE(s.stage->TesterLoaded());
        EXPECT_TRUE(s.stage->OperatorAnswered());
        EXPECT_FALSE(s.stage->TesterLoaded());
        EXPECT_TRUE(s.stage->MoveBy(1, 100));
    }
    {
        SCOPED_TRACE("an answer given once the load has begun lets nothing go");
        TesterStage s;
        s.sim.SetTester(kTesterReacts, 2000, 30000);  // 200 ms after the pulse, for 3 s
        Pulse(s);
        QThread::msleep(300);
        EXPECT_FALSE(s.stage->OperatorAnswered());
        EXPECT_TRUE(s.stage->TesterLoaded());
        EXPECT_FALSE(s.stage->MoveBy(1, 100));
        EXPECT_EQ(s.sim.Report(1).Starts, 0);
    }
}

TEST(TesterInterlock, ATesterLineThatCannotBeReadHoldsEveryMove) {
    TesterStage s;
    s.stage->InitAxisMode(1);
    // Without any pulse: a controller that cannot be read may hide a load.
    s.sim.FailStateReads(0, 1);
    EXPECT_FALSE(s.stage->MoveBy(1, 100));
    EXPECT_TRUE(s.stage->LastRefusal.startsWith(
        QStringLiteral("Контроллер оси X (№ 0) не отвечает: State read failed")));
    s.sim.FailStateReads(0, 0);
    // During a load: the line is lost once the load has been seen, and comes back long after its
    // end.
    Pulse(s);
    ASSERT_TRUE(WaitUntil([&] { return s.stage->TesterLoaded() && s.stage->BusySeen(); }));
    s.sim.FailStateReads(0, 1);
    ASSERT_TRUE(WaitUntil([&] { return s.sim.TesterBusyUntilMs() < s.sim.NowMs(); }));
    QThread::msleep(250);  // past the end of the load and WaitBusy
    EXPECT_TRUE(s.stage->TesterLoaded());
    EXPECT_FALSE(s.stage->MoveBy(1, 100));
    EXPECT_EQ(s.sim.Report(1).Starts, 0);
    s.sim.FailStateReads(0, 0);
    // Read again: quiet from now on, so free once WaitBusy has passed.
    EXPECT_TRUE(s.stage->TesterLoaded());
    ASSERT_TRUE(WaitUntil([&] { return !s.stage->TesterLoaded(); }));
    EXPECT_TRUE(s.stage->MoveBy(1, 100));
    EXPECT_EQ(s.sim.Report(1).Starts, 1);
}

TEST(TesterInterlock, ABusyLineThatComesOnWhileAnAxisRunsStopsEveryMotor) {
    TesterStage s;
    s.sim.SetSpeedUp(1);  // a move of 2 mm takes a third of a second
    s.stage->InitAxisMode(1);
    s.sim.RaiseBusyDuringMove(50, 300);
    ASSERT_TRUE(s.stage->MoveBy(0, 2000));
    ASSERT_TRUE(s.stage->MoveBy(1, 2000));
    EXPECT_FALSE(s.stage->StopIfLoadBegins());  // not yet
    ASSERT_TRUE(WaitUntil([&] { return s.stage->StopIfLoadBegins(); }));
    EXPECT_EQ(s.stage->LastRefusal, QStringLiteral("Тестер начал нагружение: стол остановлен."));
    for (int c : {0, 1}) EXPECT_EQ(s.sim.Report(c).Running, 0);
    EXPECT_FALSE(s.stage->AnyAxisMayRun());
    // Held until the tester lets go.
    EXPECT_FALSE(s.stage->MoveBy(0, 100));
    ASSERT_TRUE(WaitUntil([&] { return !s.stage->TesterLoaded(); }));
    EXPECT_GE(s.sim.NowMs(), s.sim.TesterBusyUntilMs());
    EXPECT_TRUE(s.stage->MoveBy(0, 100));
}

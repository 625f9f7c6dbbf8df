/*
 * Checks the wizard's rules as plain functions and values, with no stage, window or timer: page
 * order, rounding, field ranges, the limit check, the matrix drawing, the tally and the focus
 * search. The settings tests follow one path, from the bytes of an ini text through StageIni into
 * WizardSettings and back to bytes, so they pin the file's exact text as well as the numbers. Each
 * test builds its own input, so the tests share no state and can run in any order. Many are tables
 * of cases walked by a loop, and a new rule is usually one more row.
 */
#include "wizardlogic.h"

#include <gtest/gtest.h>

#include "stageini.h"
#include "tempappfolder.h"
#include "traverse.h"

// Going forward is plain counting, and the jumps are all on the way back: 5 goes to 3 because 4 is
// the check, which has nothing to show when the matrix fits, and 7 to 11 all go to 2, the start
// position.
TEST(WizardNavigation, BackSkipsTheCheckAndReturnsFromTheRunToTheStart) {
    const struct {
        uint8_t state, prev;
    } cases[] = {{2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 5}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}};
    for (const auto& c : cases) {
        // The cast matters for the message: a uint8_t would be printed as a character, not as a
        // number.
        EXPECT_EQ(StateAfterPrev(c.state), c.prev) << int(c.state);
        EXPECT_EQ(StateAfterNext(c.state), c.state + 1);
    }
    EXPECT_EQ(StateRow(kStateStartPosition).prev, QStringLiteral("< Сброс"));
    EXPECT_TRUE(StateRow(kStateStartPosition).focus);
    EXPECT_EQ(StateRow(kStateIndenterPrompt).next, QStringLiteral("Старт >"));
    EXPECT_TRUE(StateRow(kStateLimitCheck).next.isEmpty());
    EXPECT_EQ(StateRow(kStateRunning).prev, QStringLiteral("< Начало"));
    EXPECT_TRUE(StateRow(kStateInspect).focus);
    // The codes 0 and 12 lie on either side of those walked above; a lookup with them must still
    // give a row with empty captions.
    EXPECT_TRUE(StateRow(0).prev.isEmpty());
    EXPECT_TRUE(StateRow(12).next.isEmpty());
}

// The value is divided by 5, rounded and multiplied back: 13 gives 2.6, so 3 and 15, while the
// halves 7.5 and 12.5 give 1.5 and 2.5, which both go to 2 and so to 10. A step may not be zero,
// so one that rounds to zero becomes +5, even when -2 was typed; an offset may stay 0.
TEST(WizardEdits, StepsAndOffsetsRoundToFiveMicrometresHalvesToEven) {
    const struct {
        double typed;
        bool step;
        double result;
    } cases[] = {
        {2, true, 5},  {12, true, 10},  {13, true, 15},    {-12, true, -10},
        {0, true, 5},  {7.5, true, 10}, {12.5, true, 10},  {-2, true, 5},
        {2, false, 0}, {0, false, 0},   {-13, false, -15}, {20000, false, 20000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToFiveUm(c.typed, c.step), c.result)
            << c.typed << (c.step ? " step" : " offset");
}

TEST(StageIniWriting, ValuesAreRewrittenInPlaceAndEverythingElseKept) {
    // Section and key are found whatever their case, and the file's own spelling stays: writing
    // axisX/Used changes the line "used=" under [AxisX] and adds no second one.
    StageIni ini = StageIni::FromBytes(
        "; the stage\r\n[AxisX]\r\nTravel=25\r\nused=0\r\n\r\n[Common]\r\nPulseDuration=900\r\n");
    // Writing the value that is already there must not mark the file as changed, since that mark
    // decides whether it needs saving.
    ini.WriteString("axisX", "Used", "0");
    EXPECT_FALSE(ini.IsChanged());
    ini.WriteString("axisX", "Used", "1");
    // A new key goes straight after the last key of its section, before the blank line that parts
    // it from the next; a section the file lacks, such as axisY, goes to the end.
    ini.WriteString("axisX", "Offset", "15");
    ini.WriteString("axisY", "Used", "1");
    ini.WriteString("common", "HighSpeed", "4000");
    EXPECT_TRUE(ini.IsChanged());
    EXPECT_EQ(
        ini.ToBytes(),
        QByteArray("; the stage\r\n[AxisX]\r\nTravel=25\r\nused=1\r\nOffset=15\r\n\r\n"
                   "[Common]\r\nPulseDuration=900\r\nHighSpeed=4000\r\n[axisY]\r\nUsed=1\r\n"));
}

// The text is stored in Windows-1251, one byte a letter, so the four letters of the name take four
// bytes where UTF-8 would take eight. Lines end in CR LF even though there was no file to copy
// that from.
TEST(StageIniWriting, ANewFileGetsSectionsInWindowsForm) {
    StageIni ini;
    ini.WriteString("axisX", "Name", QStringLiteral("Стол"));
    ini.WriteString("axisX", "Used", "1");
    ini.WriteString("Common", "LowSpeed", "2");
    EXPECT_EQ(
        ini.ToBytes(),
        QByteArray("[axisX]\r\nName=\xD1\xF2\xEE\xEB\r\nUsed=1\r\n[Common]\r\nLowSpeed=2\r\n"));
}

TEST(WizardSettings, DefaultsAndValuesTheControlsCannotHold) {
    const WizardSettings defaults = ReadWizardSettings(StageIni());
    EXPECT_TRUE(defaults.X.Used);
    EXPECT_FALSE(defaults.Y.Used);
    EXPECT_EQ(defaults.X.Offset, 0);
    EXPECT_EQ(defaults.X.Length, 100);
    EXPECT_EQ(defaults.X.Steps, 10);
    EXPECT_EQ(defaults.X.Codir, 1);
    EXPECT_EQ(defaults.HighSpeed, 5000);
    EXPECT_EQ(defaults.LowSpeed, 2);
    EXPECT_EQ(defaults.FocusSpeed, 5000);

    // Bad values are brought to something the controls can hold, not rejected: 200 steps become 99
    // and 0 becomes 1, the Y offset 8000 stops at 5000, and text that is no number gives the
    // default. Lengths follow the step rounding, so 0 becomes 5 and -12 becomes -10. Codirected=0
    // is no direction and reads as 1.
    const WizardSettings odd = ReadWizardSettings(
        StageIni::FromBytes("[axisX]\nSteps=200\nLength=0\nOffset=abc\nCodirected=-1\nUsed=0\n"
                            "[axisY]\nSteps=0\nOffset=8000\nCodirected=0\nUsed=1\nLength=-12\n"));
    EXPECT_FALSE(odd.X.Used);
    EXPECT_EQ(odd.X.Steps, 99);
    EXPECT_EQ(odd.X.Length, 5);
    EXPECT_EQ(odd.X.Offset, 0);
    EXPECT_EQ(odd.X.Codir, -1);
    EXPECT_TRUE(odd.Y.Used);
    EXPECT_EQ(odd.Y.Steps, 1);
    EXPECT_EQ(odd.Y.Offset, 5000);
    EXPECT_EQ(odd.Y.Codir, 1);
    EXPECT_EQ(odd.Y.Length, -10);

    // The speeds are floats in the file, written with a point or a comma.
    const WizardSettings speeds =
        ReadWizardSettings(StageIni::FromBytes("[Common]\nHighSpeed=2500.5\nLowSpeed=12,25\n"));
    EXPECT_EQ(speeds.HighSpeed, 2500.5f);
    EXPECT_EQ(speeds.LowSpeed, 12.25f);
}

TEST(WizardEdits, AFieldIsTakenOnlyWhenWholeAndInItsRange) {
    const struct {
        const char* text;
        ProgrammeField field;
        bool xAxis;
        bool ok;
        double value;
    } cases[] = {
        {"6000", ProgrammeField::Offset, false, false, 0},  // the Y offset ends at 5000
        {"-5000", ProgrammeField::Offset, false, true, -5000},
        {"20000", ProgrammeField::Offset, true, true, 20000},  // X has the edit's range only
        {"", ProgrammeField::Step, true, false, 0},
        {"-", ProgrammeField::Step, true, false, 0},  // incomplete
        {" 105 ", ProgrammeField::Step, false, true, 105},
        {"12.5", ProgrammeField::Step, true, false, 0},
        {"0", ProgrammeField::Count, true, false, 0},
        {"99", ProgrammeField::Count, false, true, 99},
        {"100", ProgrammeField::Count, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldValue read = ReadProgrammeField(QString::fromUtf8(c.text), c.field, c.xAxis);
        EXPECT_EQ(read.ok, c.ok);
        // The value means something only when the text was taken; a refused text must bring a
        // message for the operator instead.
        if (c.ok)
            EXPECT_EQ(read.value, c.value);
        else
            EXPECT_FALSE(read.error.isEmpty());
    }
    EXPECT_EQ(ReadProgrammeField("", ProgrammeField::Offset, false).error,
              QStringLiteral("Ось Y, поле «Смещение, мкм»: введите целое число от -5000 до 5000."));
}

TEST(WizardSettings, OnlyChangedValuesAreWrittenAndCodirectedNever) {
    const QByteArray original(
        "[axisX]\nLength=100.0\nCodirected=-1\nOffset=junk\n[axisY]\nOffset=8000\n");
    // Saving what was just read must leave each byte alone, even where the text and the value
    // differ: "100.0" reads as 100, "junk" as 0 and 8000 as 5000. A comparison with the text
    // instead of the value read from it would rewrite all three.
    StageIni ini = StageIni::FromBytes(original);
    WizardSettings settings = ReadWizardSettings(ini);
    WriteWizardSettings(ini, settings);
    EXPECT_FALSE(ini.IsChanged());
    EXPECT_EQ(ini.ToBytes(), original);

    settings.X.Steps = 7;
    settings.Y.Used = true;
    // This edit is meant to be lost: the direction is never written, so reading back still gives
    // the file's -1.
    settings.X.Codir = 1;
    settings.Y.Length = 12.5;
    settings.HighSpeed = 2500.4f;
    WriteWizardSettings(ini, settings);
    const WizardSettings back = ReadWizardSettings(ini);
    EXPECT_EQ(back.X.Steps, 7);
    EXPECT_TRUE(back.Y.Used);
    EXPECT_EQ(back.X.Codir, -1);
    // Speeds are rounded to whole numbers when written, not when read: 2500.4 comes back as 2500,
    // though a 2500.5 in a file is read as it stands.
    EXPECT_EQ(back.HighSpeed, 2500);
    EXPECT_EQ(ini.Value("axisY", "Length"), QStringLiteral("12,5"));  // the locale's separator
    EXPECT_FALSE(ini.Value("Common", "LowSpeed").has_value());
}

TEST(WizardSettings, AnUnchangedFileIsNotWritten) {
    TempAppFolder folder;
    const QString path = folder.File("Stage.ini");
    StageIni missing = StageIni::Load(path);
    WriteWizardSettings(missing, ReadWizardSettings(missing));
    // True here means that nothing failed, not that a file exists: with no change there is nothing
    // to write, and the folder stays empty.
    EXPECT_TRUE(missing.Save(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LimitCheck, TheLastIndentationMustLieInTheWorkingRange) {
    AxisProgramme five{true, 0, 100, 5, 1};
    const AxisEnds ends = EndsOf(200, 25200, 1);
    AxisLimitInput x{true, five, 12000, 200, 25200, ends};
    // The last point is the position plus the offset plus one step fewer than the count: 12000 + 0
    // + 4 * 100 = 12400.
    EXPECT_EQ(LastIndentationUm(five, 12000), 12400);
    EXPECT_EQ(LimitNotice(x, {}), QString());

    x.programme.Offset = 20000;
    const QString tail = QStringLiteral(
        "\n\n   - конечная координата в программе выходит\n     за пределы движения предметного "
        "столика");
    // The notice counts from the origin of the range, not from the stage's zero: 12000 + 20000 +
    // 400 = 32400, less 200, gives 32200. The default input for the other axis adds no line.
    EXPECT_EQ(LimitNotice(x, {}), QStringLiteral("  Ось X = 32200 мкм") + tail);

    // Against the stage axis the user's coordinate counts from the far end.
    AxisProgramme back{true, 0, 100, 5, -1};
    // With the direction reversed the steps are taken downwards: 300 - 400 = -100, and counted
    // from the far end that is 25200 + 100 = 25300.
    const AxisLimitInput y{true, back, 300, 200, 25200, EndsOf(200, 25200, -1)};
    EXPECT_EQ(LimitNotice(x, y), QStringLiteral("  Ось X = 32200 мкм\n  Ось Y = 25300 мкм") + tail);
    EXPECT_EQ(LimitNotice({}, y), QStringLiteral("  Ось Y = 25300 мкм") + tail);

    // Both ends of the range belong to it; a micrometre beyond does not.
    const struct {
        double positionUm;
        bool fits;
    } edges[] = {{24800, true}, {24801, false}, {200, true}, {199, false}};
    // 24800 + 400 lands exactly on 25200 and fits. At the low end a step of 0 keeps all five
    // points at the start, so 200 and 199 test the lower limit itself.
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.positionUm);
        AxisLimitInput z{true, five, edge.positionUm, 200, 25200, ends};
        if (edge.positionUm < 12000) z.programme.Length = 0;  // the last indentation is the first
        EXPECT_EQ(LimitNotice(z, {}).isEmpty(), edge.fits);
    }
}

TEST(MatrixView, OffsetBandsAndDirections) {
    const AxisProgramme x{true, 0, 100, 5, 1};
    const AxisProgramme y{true, 50, 100, 3, 1};
    // Five columns of 40 take 200 of the 300 pixels, which leaves 50 on each side. Upwards, three
    // rows of 40 and an offset band of 20 take 140 of the 150, and y1 is 126 - 3 * 40 = 6.
    const MatrixLayout m = LayOutMatrix(300, 150, x, y);
    EXPECT_EQ(m.nx, 5);
    EXPECT_EQ(m.ny, 3);
    EXPECT_EQ(m.cell, 40);
    EXPECT_EQ(m.x0, 50);
    EXPECT_EQ(m.x1, 250);
    EXPECT_EQ(m.sy, -1);  // rows grow upwards on the screen
    EXPECT_EQ(m.y0, 126);
    EXPECT_EQ(m.y1, 6);
    EXPECT_FALSE(m.bandX.shown);
    ASSERT_TRUE(m.bandY.shown);
    EXPECT_EQ(std::abs(m.bandY.ya - m.bandY.yb) + 1, m.cell / 2);  // half a cell before row 1
    EXPECT_EQ(m.bandY.yb, m.y0 + 1);

    const MatrixLayout mirrored = LayOutMatrix(300, 150, {true, 0, -100, 5, 1}, y);
    EXPECT_EQ(mirrored.sx, -1);
    EXPECT_EQ(mirrored.x0, 300 - 50 + 1);  // the first column at the right
    EXPECT_LT(mirrored.x1, mirrored.x0);

    // An axis that is not used counts as a single row and draws no band, although its programme
    // still holds three steps and an offset of 50.
    const MatrixLayout single = LayOutMatrix(300, 150, x, {false, 50, 100, 3, 1});
    EXPECT_EQ(single.ny, 1);
    EXPECT_FALSE(single.bandY.shown);
}

TEST(MatrixView, MarkersShrinkIntoTheirCellAndCentre) {
    // The corners may come in either order. The marker stays 2 pixels inside them, from 12 to 48,
    // and its centre is the middle of that, 30.
    const MarkerShape a = ShapeMarker(50, 50, 10, 10);
    EXPECT_EQ(a.x1, 12);
    EXPECT_EQ(a.y1, 12);
    EXPECT_EQ(a.x2, 48);
    EXPECT_EQ(a.cx, 30);
    const MarkerShape b = ShapeMarker(0, 0, 9, 9);
    EXPECT_EQ(b.x2, 8);  // an odd width grows by one
    EXPECT_EQ(b.cx, 5);
}

TEST(TraverseTally, CountsEachCellOnceAndListsTheRefusedInSeriesOrder) {
    TraverseTally tally;
    tally.Reset(3, 2);
    EXPECT_EQ(tally.Progress(), QStringLiteral("Измерено 0 из 6"));
    tally.Set(3, 1, TraverseTally::Cell::Refused);
    tally.Set(1, 2, TraverseTally::Cell::Refused);
    tally.Set(2, 1, TraverseTally::Cell::Measured);
    tally.Set(4, 1, TraverseTally::Cell::Measured);  // outside the matrix: nothing
    EXPECT_EQ(tally.Refused(), (std::vector<std::pair<int, int>>{{3, 1}, {1, 2}}));
    // A refused point measured by hand later counts once, as measured.
    tally.Set(3, 1, TraverseTally::Cell::Measured);
    EXPECT_EQ(tally.Progress(), QStringLiteral("Измерено 2 из 6"));
    // Done counts refused cells as well as measured ones: (2,1) and (3,1) measured and (1,2)
    // refused make 3, while the progress text counts only the 2 measured.
    EXPECT_EQ(tally.Done(), 3);
    EXPECT_EQ(tally.At(3, 1), TraverseTally::Cell::Measured);
}

TEST(TraverseFocus, TheFinePassCoversTheCoarseStepAroundTheSharpest) {
    // The three numbers are the range, the coarse step and the fine step. The coarse pass runs 40
    // to either side in tens, 9 positions with both ends; the fine pass runs one coarse step to
    // either side in twos, 11 positions, so the sharpest point can't fall between two coarse ones.
    const FocusSearch search{40, 10, 2};
    EXPECT_EQ(search.CoarsePositions(5000),
              (std::vector<double>{4960, 4970, 4980, 4990, 5000, 5010, 5020, 5030, 5040}));
    EXPECT_EQ(search.FinePositions(5010), (std::vector<double>{5000, 5002, 5004, 5006, 5008, 5010,
                                                               5012, 5014, 5016, 5018, 5020}));
}

TEST(TraverseFocus, KeysOutsideWhatMakesSenseAreRefusedAndTheDefaultsKept) {
    const TraverseKeys defaults;
    const struct {
        const char* ini;
        int refusals;
        const char* line;  // the start of the first refusal
    } cases[] = {
        {"Settle=250\nFocusSettle=50\nFocus=0\nFocusRange=20\nFocusCoarseStep=5\nFocusFineStep=1",
         0, ""},
        {"FocusCoarseStep=0.001", 1,
         "[Traverse] FocusCoarseStep=0.001: допустимо от 0,1 до 500 мкм, взято 10"},
        {"FocusFineStep=1e-7", 1, "[Traverse] FocusFineStep=1e-7: допустимо от 0,1 до 500 мкм"},
        {"FocusRange=1000", 1, "[Traverse] FocusRange=1000: допустимо от 0,1 до 500 мкм"},
        {"Settle=-1\nFocus=2\nFocusSettle=много", 3,
         "[Traverse] Settle=-1: допустимо от 0 до 10000 мс"},
        // Each value in its bounds, but together two hundred frames a point.
        {"FocusRange=500\nFocusCoarseStep=5\nFocusFineStep=0.1", 1,
         "[Traverse] FocusRange=500, FocusCoarseStep=5, FocusFineStep=0,1: 302 кадров на точку, "
         "допустимо до 60, взято 40, 10, 2"},
    };
    // In the last row the coarse pass would take 2 * 500 / 5 + 1 = 201 frames and the fine one 2 *
    // 5 / 0.1 + 1 = 101, together 302. No single key is to blame, so all three go back to their
    // defaults, which need 9 + 11 = 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        QStringList refused;
        const TraverseKeys read = ReadTraverseKeys(
            StageIni::FromBytes(QByteArray("[Traverse]\n") + c.ini), defaults, &refused);
        // This has to be an ASSERT: the code below reads refused[0], which must not be reached
        // with an empty list.
        ASSERT_EQ(refused.size(), c.refusals);
        if (c.refusals == 0) {
            EXPECT_EQ(read.settleMs, 250);
            EXPECT_EQ(read.focusSettleMs, 50);
            EXPECT_FALSE(read.focusOn);
            EXPECT_EQ(read.focus.rangeUm, 20);
            // The accepted row leaves the loop body here, as it has no first refusal to compare.
            continue;
        }
        EXPECT_TRUE(refused[0].startsWith(QString::fromUtf8(c.line))) << refused[0].toStdString();
        // Whatever was refused, one point's search stays within its bound.
        EXPECT_LE(read.focus.CoarsePositions(0).size() + read.focus.FinePositions(0).size(),
                  size_t(kMaxFocusFrames));
        EXPECT_GE(read.settleMs, 0);
    }
}

/*
 * Checks the path from the text of Stage.ini to usable stage settings. Single values go through
 * the integer and float parsers first, then whole texts through name lookup and decoding, and
 * finally through ReadStageHardware, which puts defaults in place of values it cannot use. The
 * last test covers the conversion between micrometres and microsteps. No driver is loaded here,
 * and the tests that need a file on disk make their own TempAppFolder.
 */
#include "stageconfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <limits>
#include <optional>

#include "cp1251.h"
#include "stageini.h"
#include "stageunits.h"
#include "tempappfolder.h"

// Refused text gives nullopt, which is distinct from a parsed 0. 2147483648 is one past INT32_MAX
// and is refused, not wrapped to a negative number. Blanks may surround the digits but not split
// them, and a 0x prefix needs digits after it.
TEST(StageIni, IntegersMustBeWholeNumbersWithin32Bits) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"300", 300},
        {" 12 ", 12},
        {"-5", -5},
        {"+7", 7},
        {"0x1F", 31},
        {"$10", 16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageIni::ParseInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

// A comma stands for the decimal point, so 1,25 reads as 1.25, while 1,2,3 would have two points
// and is refused. 1e999 is well formed but lies beyond the range of a double.
TEST(StageIni, FloatsTakeAPointOrACommaAndMustBeWholeAndFinite) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.25", 1.25},          {"1,25", 1.25},          {" 2 ", 2.0},
        {"-0.5", -0.5},          {"1e3", 1000.0},         {"1.25um", std::nullopt},
        {"", std::nullopt},      {"nan", std::nullopt},   {"inf", std::nullopt},
        {"1e999", std::nullopt}, {"1,2,3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageIni::ParseFloat(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(StageIni, NamesIgnoreCaseAndTheFirstOfDuplicatesCounts) {
    const StageIni ini = StageIni::FromBytes(
        "; comment\r\n"
        "[AXISX]\r\n"
        "travel = 30\r\n"
        "Travel=31\r\n"
        "Name=\"Стол X\"\r\n"
        "; Step=9\r\n"
        "junk line\r\n"
        "[Common]\n"
        "WaitBusy=5\n"
        "[axisx]\n"
        "Travel=32\n"
        "Divider=4\n");
    // Travel is given as 30, 31 and, in the reopened section, 32; the first one wins although the
    // names differ in case.
    EXPECT_EQ(ini.ReadInteger("axisX", "TRAVEL", 0), 30);
    EXPECT_EQ(ini.ReadInteger("axisX", "Divider", 0), 4);  // from the second section of the name
    EXPECT_EQ(ini.ReadString("axisX", "Name", ""), QStringLiteral("Стол X"));
    // Step stands only in a commented line, so the caller's default comes back.
    EXPECT_EQ(ini.ReadFloat("axisX", "Step", 1.25), 1.25);
    EXPECT_EQ(ini.ReadInteger("common", "waitbusy", 0), 5);
    EXPECT_EQ(ini.ReadInteger("axisY", "Travel", 25), 25);
}

TEST(StageIni, TextIsWindows1251UnlessItIsUtf8) {
    const QString name = QStringLiteral("Столик");
    EXPECT_EQ(
        StageIni::FromBytes("[axisX]\nName=" + EncodeCp1251(name)).ReadString("axisX", "Name", ""),
        name);
    EXPECT_EQ(StageIni::FromBytes("[axisX]\nName=" + name.toUtf8()).ReadString("axisX", "Name", ""),
              name);
}

TEST(StageHardware, AMissingFileGivesTheDefaults) {
    TempAppFolder folder;
    const StageHardware hardware = ReadStageHardware(StageIni::Load(folder.File("Stage.ini")));
    for (int axis : {0, 1}) {
        EXPECT_EQ(hardware.Axes[axis].Name, QString());
        EXPECT_EQ(hardware.Axes[axis].Travel, 25);
        EXPECT_FLOAT_EQ(hardware.Axes[axis].Step, 1.25f);
        EXPECT_EQ(hardware.Axes[axis].Divider, 8);
        EXPECT_EQ(hardware.Axes[axis].Speed, 5000);
    }
    // The third axis has defaults of its own: no travel and no speed, where X and Y get 25 and
    // 5000.
    EXPECT_EQ(hardware.Axes[2].Travel, 0);
    EXPECT_FLOAT_EQ(hardware.Axes[2].Step, 1.25f);
    EXPECT_EQ(hardware.Axes[2].Divider, 8);
    EXPECT_EQ(hardware.Axes[2].Speed, 0);
    EXPECT_EQ(hardware.BacklashX, 200);
    EXPECT_EQ(hardware.BacklashY, 200);
    EXPECT_EQ(hardware.PulseDuration, 1000);
    EXPECT_EQ(hardware.WaitBusy, 1000);
    EXPECT_TRUE(hardware.InvertLimits);
    EXPECT_EQ(hardware.BusyTimeout, 60000);
}

TEST(StageHardware, UnusableValuesGiveTheirDefaults) {
    const StageHardware hardware = ReadStageHardware(StageIni::FromBytes(
        "[axisX]\nTravel=300\nStep=0\nDivider=264\nSpeed=-5\nBacklash=-1\n"
        "[axisY]\nTravel=12mm\nStep=-1,5\nDivider=abc\nSpeed=0\nBacklash=99999999999\n"
        "[axisZ]\nTravel=-1\nStep=2,5\nSpeed=-1\n"
        "[Common]\nPulseDuration=-3\nWaitBusy=1e3\nInvertLimits=0\nBusyTimeout=0\n"));
    EXPECT_EQ(hardware.Axes[0].Travel, 44);  // the low 8 bits of 300
    EXPECT_FLOAT_EQ(hardware.Axes[0].Step, 1.25f);
    EXPECT_EQ(hardware.Axes[0].Divider, 8);  // the low 8 bits of 264
    EXPECT_EQ(hardware.Axes[0].Speed, 5000);
    EXPECT_EQ(hardware.BacklashX, 200);
    EXPECT_EQ(hardware.Axes[1].Travel, 25);
    EXPECT_FLOAT_EQ(hardware.Axes[1].Step, 1.25f);
    EXPECT_EQ(hardware.Axes[1].Divider, 8);
    EXPECT_EQ(hardware.Axes[1].Speed, 5000);
    EXPECT_EQ(hardware.BacklashY, 200);
    // -1 is cut to its low 8 bits, as 300 is for X, so it becomes 255 and not this axis's default
    // of 0.
    EXPECT_EQ(hardware.Axes[2].Travel, 255);
    EXPECT_FLOAT_EQ(hardware.Axes[2].Step, 2.5f);
    EXPECT_EQ(hardware.Axes[2].Speed, 0);
    EXPECT_EQ(hardware.PulseDuration, 1000);
    EXPECT_EQ(hardware.WaitBusy, 1000);
    EXPECT_FALSE(hardware.InvertLimits);
    EXPECT_EQ(hardware.BusyTimeout, 60000);
}

TEST(StageHardware, AFileThatIsNotTextReadsAsDefaultsAndIsLeftAlone) {
    TempAppFolder folder;
    QByteArray garbage;
    // 37 is odd, so the sequence runs through all 256 byte values, 16 times in 4096 bytes.
    for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 37 + 11) % 256));
    // The length is passed because the literal contains NUL bytes; without it the text would end
    // at the first one and nothing would be appended.
    garbage.append("\0[axisX]\0Travel=3\0", 18);
    folder.Write("Stage.ini", garbage);
    const StageHardware hardware = ReadStageHardware(StageIni::Load(folder.File("Stage.ini")));
    EXPECT_EQ(hardware.Axes[0].Travel, 25);
    EXPECT_EQ(hardware.PulseDuration, 1000);
    EXPECT_EQ(folder.Read("Stage.ini"), garbage);
}

// A microstep here is an eighth of a step: 1000 / 1.25 * 8 = 6400. Results beyond 32 bits stop at
// the nearest limit, and a step of 0 gives 0.
TEST(StageUnits, MicrometresRoundToTheNearestMicrostepWithHalvesToEven) {
    const struct {
        double um;
        float step;
        int32_t microsteps;
    } cases[] = {
        {1000, 1.25f, 6400},
        {0.078125, 1.25f, 0},    // 0.5
        {0.234375, 1.25f, 2},    // 1.5
        {0.390625, 1.25f, 2},    // 2.5
        {-0.078125, 1.25f, 0},   // -0.5
        {-0.234375, 1.25f, -2},  // -1.5
        {0.1, 1.25f, 1},         // 0.64
        {-100000, 1.25f, -640000},
        {1e12, 1.25f, std::numeric_limits<int32_t>::max()},
        {-1e12, 1.25f, std::numeric_limits<int32_t>::min()},
        {1000, 0.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MicrostepsFromUm(c.um, c.step), c.microsteps) << c.um << " um at " << c.step;
    EXPECT_DOUBLE_EQ(UmFromMicrosteps(6400, 1.25f), 1000.0);
    EXPECT_DOUBLE_EQ(UmFromMicrosteps(-3, 2.5f), -0.9375);
}

/*
 * Checks the text format of a simulated specimen and the arithmetic done on it. Text goes through
 * ParseBenchSample, or through ReadBenchSample when it comes from a file, and the result holds
 * either a sample or an error with its line number. The later tests fill a BenchSample by hand and
 * follow it from distance to hardness, diagonal and scatter, so they don't depend on the parser.
 */
#include "benchsample.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "tempappfolder.h"

namespace {

// Holds the freedoms of the format in one text: comments on their own line and after a value, a
// decimal comma, a list split by commas or spaces, a blank line and indented profile rows.
const QByteArray kCarburized =
    "# carburized case, 0.5 kgf under the 40x objective\n"
    "load_kgf = 0.5\n"
    "um_per_pixel = 0,25   # a decimal comma is taken too\n"
    "edge_x_um = 8000\n"
    "side = -\n"
    "scatter_percent = 2\n"
    "seed = 9\n"
    "tilt_um_per_mm = 1.5\n"
    "focus_z_um = 4800\n"
    "rotation_deg = 12\n"
    "missed_pulses = 3, 7 12\n"
    "\n"
    "profile\n"
    "  0    720\n"
    "  800  550   # the limit of the case\n"
    "  2000 380\n";

}  // namespace

TEST(BenchSample, ReadsEveryKeyAndTheProfile) {
    TempAppFolder folder;
    folder.Write("образец.txt", kCarburized);
    const BenchSampleRead read = ReadBenchSample(folder.File("образец.txt"));
    ASSERT_TRUE(read.sample) << read.Text().toStdString();
    const BenchSample& s = *read.sample;
    EXPECT_EQ(s.loadKgf, 0.5);
    EXPECT_EQ(s.umPerPixel, 0.25);
    EXPECT_EQ(s.edgeXUm, 8000);
    // The sign is stored as a factor, -1 here, and turns an X position into a distance into the
    // specimen.
    EXPECT_EQ(s.side, -1);
    EXPECT_EQ(s.scatterPercent, 2);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.tiltUmPerMm, 1.5);
    EXPECT_EQ(s.focusZUm, 4800);
    EXPECT_EQ(s.rotationDeg, 12);
    EXPECT_EQ(s.missedPulses, (std::vector<int>{3, 7, 12}));
    ASSERT_EQ(s.profile.size(), 3u);
    EXPECT_EQ(s.profile[1].distanceUm, 800);
    EXPECT_EQ(s.profile[1].hv, 550);
    // The sample lies towards smaller X: 500 um into it is X = 7500.
    EXPECT_EQ(s.DistanceUm(7500), 500);
    // X = 7000 is 1000 um into the specimen, and 1 mm at 1.5 um per mm gives 1.5. The height
    // follows the distance from the edge, so it is positive although X falls.
    EXPECT_EQ(s.HeightUm(7000), 1.5);
    EXPECT_TRUE(s.Missed(7));
    EXPECT_FALSE(s.Missed(4));
}

// Only the load, the scale, the edge and a profile are given, also without spaces around the
// equals sign. Focus is the default that isn't neutral: 5000 and not 0.
TEST(BenchSample, OptionalKeysHaveTheirDefaults) {
    const BenchSampleRead read =
        ParseBenchSample("load_kgf=1\num_per_pixel=0.5\nedge_x_um=-20\nprofile\n0 300\n");
    ASSERT_TRUE(read.sample) << read.Text().toStdString();
    const BenchSample& s = *read.sample;
    EXPECT_EQ(s.side, 1);
    EXPECT_EQ(s.scatterPercent, 0);
    EXPECT_EQ(s.tiltUmPerMm, 0);
    EXPECT_EQ(s.focusZUm, 5000);
    EXPECT_EQ(s.rotationDeg, 0);
    EXPECT_TRUE(s.missedPulses.empty());
    // With the default side of +1 the distance is 10 - (-20) = 30.
    EXPECT_EQ(s.DistanceUm(10), 30);
}

TEST(BenchSample, ErrorsNameTheirLine) {
    const QByteArray head = "load_kgf = 1\num_per_pixel = 0.25\nedge_x_um = 0\n";  // lines 1-3
    struct Case {
        QByteArray text;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"load_kgf = 1\nload_kgf = 2\n", 2, "«load_kgf» уже задан в строке 1"},
        {"load_kgf = -1\n", 1, "«load_kgf»: ожидается положительное число"},
        {"um_per_pixel = abc\n", 1, "«um_per_pixel»: ожидается положительное число"},
        {head + "edge_x_um = 1\n", 4, "«edge_x_um» уже задан в строке 3"},
        {head + "side = left\n", 4, "«side»: ожидается + или -"},
        {head + "scatter_percent = 80\n", 4, "«scatter_percent»: ожидается от 0 до 50"},
        {head + "seed = -3\n", 4, "«seed»: ожидается целое число"},
        {head + "tilt_um_per_mm = 1..2\n", 4, "«tilt_um_per_mm»: ожидается число"},
        {head + "missed_pulses = 2, 0\n", 4,
         "«missed_pulses»: ожидаются номера импульсов от 1: «0»"},
        {head + "colour = red\n", 4, "неизвестный ключ «colour»"},
        {head + "\n# note\n720 HV at the surface\n", 6,
         "ожидается «ключ = значение» или «profile»: «720 HV at the surface»"},
        {head + "profile\n0 720\n100\n", 6,
         "строка профиля: ожидаются расстояние от края (мкм) и HV: «100»"},
        {head + "profile\n0 720\n100 0\n", 6, "твёрдость профиля должна быть больше нуля"},
        {head + "profile\n0 720\n100 700\n100 650\n", 7, "расстояния профиля должны возрастать"},
        {head + "profile\n0 720\nprofile\n", 6, "таблица профиля уже начата в строке 4"},
        {head + "profile\n# none yet\n", 4, "таблица профиля пуста"},
        {head, 0, "в файле нет таблицы профиля («profile»)"},
        {"load_kgf = 1\nedge_x_um = 0\nprofile\n0 300\n", 0, "в файле нет «um_per_pixel»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const BenchSampleRead read = ParseBenchSample(c.text);
        EXPECT_FALSE(read.sample);
        EXPECT_EQ(read.line, c.line);
        EXPECT_EQ(read.error, QString::fromUtf8(c.error));
    }
    // Text() puts the line number in front of the bare error.
    EXPECT_EQ(ParseBenchSample("load_kgf = 0\n").Text(),
              QStringLiteral("строка 1: «load_kgf»: ожидается положительное число"));
    TempAppFolder folder;
    const BenchSampleRead missing = ReadBenchSample(folder.File("нет.txt"));
    EXPECT_FALSE(missing.sample);
    EXPECT_EQ(missing.line, 0);
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("не удаётся прочитать файл")));
    // A FIFO is refused without being waited on; a file beyond the bound is not read whole.
    ASSERT_TRUE(MakeFifo(folder.File("fifo.txt")));
    EXPECT_EQ(ReadBenchSample(folder.File("fifo.txt")).error,
              QStringLiteral("не удаётся прочитать файл: Вместо файла находится канал (FIFO)"));
    // One byte over the bound. The content is one long comment, so the size is the only thing that
    // can give this message.
    folder.Write("big.txt", QByteArray(kMaxBenchSampleBytes + 1, '#'));
    EXPECT_EQ(ReadBenchSample(folder.File("big.txt")).error, QStringLiteral("файл больше 1024 КБ"));
}

// The profile between its points and beyond its ends; the diagonal from the load and hardness.
TEST(BenchSample, HardnessFollowsTheProfileAndGivesTheDiagonal) {
    BenchSample s;
    s.loadKgf = 0.5;
    s.profile = {{0, 720}, {800, 550}, {2000, 380}};
    // Between points the hardness is linear: 400 is halfway from 0 to 800, so (720 + 550) / 2 =
    // 635, and 1400 is halfway from 800 to 2000, giving 465. Outside the profile the nearest end
    // value holds.
    const struct {
        double distanceUm, hv;
    } cases[] = {{-50, 720},  {0, 720},    {400, 635}, {800, 550},
                 {1400, 465}, {2000, 380}, {5000, 380}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(s.HardnessAt(c.distanceUm), c.hv) << c.distanceUm;
    // d = sqrt(1.8544 * 0.5 / 550) mm.
    EXPECT_NEAR(s.DiagonalUm(550), 41.06, 0.01);
    EXPECT_EQ(s.IndentHardness(4, 800), 550);  // no scatter
}

// The scatter: fixed by the seed and the pulse, about the asked deviation over many pulses.
TEST(BenchSample, ScatterIsFixedBySeedAndPulse) {
    BenchSample s;
    s.profile = {{0, 500}};
    s.scatterPercent = 3;
    s.seed = 4;
    // Differs from the first sample in the seed alone, so differing values can come from nothing
    // else.
    BenchSample other = s;
    other.seed = 5;
    double sum = 0, squares = 0;
    int differing = 0;
    const int n = 2000;
    for (int pulse = 1; pulse <= n; ++pulse) {
        const double hv = s.IndentHardness(pulse, 100);
        // Asking again for the same pulse has to give exactly the same value, so the scatter can't
        // come from a generator that moves on with each call.
        EXPECT_EQ(hv, s.IndentHardness(pulse, 100));
        differing += hv != other.IndentHardness(pulse, 100);
        sum += hv;
        squares += hv * hv;
    }
    // The deviation is the root of the mean square less the squared mean, which needs only the two
    // running sums.
    const double mean = sum / n, deviation = std::sqrt(squares / n - mean * mean);
    // At 3 % of 500 the deviation is 15, and the mean of 2000 values strays by about 15 /
    // sqrt(2000) = 0.34, so a tolerance of 2 leaves ample room.
    EXPECT_NEAR(mean, 500, 2);
    EXPECT_NEAR(deviation / 500, 0.03, 0.003);
    // More than 1980 of the 2000 pulses have to differ between the seeds; a few chance matches are
    // allowed.
    EXPECT_GT(differing, n * 0.99);
}

/*
 * Turns the text of a bench sample into a checked BenchSample and computes from it the hardness
 * and size of each indentation. ReadBenchSample checks and loads the file, then hands its bytes to
 * ParseBenchSample, which stops at the first error and reports it with its line. A sample is
 * returned only when the whole text passes, so its profile is non-empty and strictly increasing,
 * which the interpolation in HardnessAt relies on. IndentHardness adds scatter to that profile
 * value, and its result is the kind of hardness DiagonalUm takes. The calculations keep no state,
 * so the same sample and pulse number give the same indentation in any order of calls.
 */
#include "benchsample.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

#include "filestore.h"

double BenchSample::HardnessAt(double distanceUm) const {
    if (profile.empty()) return 0;
    if (distanceUm <= profile.front().distanceUm) return profile.front().hv;
    if (distanceUm >= profile.back().distanceUm) return profile.back().hv;
    // The two end checks above leave a distance strictly between the first and last points, so
    // next is neither begin() nor end() and next - 1 is valid. With points 0 um at 700 HV and 100
    // um at 500 HV, a distance of 25 gives t = 0.25 and 650 HV.
    const auto next =
        std::upper_bound(profile.begin(), profile.end(), distanceUm,
                         [](double d, const ProfilePoint& p) { return d < p.distanceUm; });
    const ProfilePoint& a = *(next - 1);
    const ProfilePoint& b = *next;
    // The divisor is not zero because the parser refuses rows whose distances don't increase.
    const double t = (distanceUm - a.distanceUm) / (b.distanceUm - a.distanceUm);
    return a.hv + t * (b.hv - a.hv);
}

namespace {

// A standard normal deviate fixed by the seed and the pulse number (Box-Muller over a hash).
double Deviate(uint32_t seed, int number) {
    auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    };
    // The seed fills the high 32 bits and the pulse number the low ones, so no two pairs share an
    // input to the hash.
    const uint64_t h = mix((uint64_t(seed) << 32) ^ uint32_t(number));
    // The top 24 bits plus a half keep u1 strictly between 0 and 1: at 0 the logarithm below would
    // be infinite. Hashing h once more gives u2 its own bits.
    const double u1 = (double(h >> 40) + 0.5) / double(1ull << 24);
    const double u2 = (double(mix(h) >> 40) + 0.5) / double(1ull << 24);
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

}  // namespace

double BenchSample::IndentHardness(int number, double distanceUm) const {
    const double hv = HardnessAt(distanceUm);
    if (scatterPercent <= 0) return hv;
    // Cutting at three deviations bounds the scatter, but at 50 percent a deviate of -3 would
    // still give a factor of -0.5. The floor of 0.05 below keeps the hardness positive, so
    // DiagonalUm still has a size to return. At 10 percent a deviate of -2 gives 0.8 of the
    // profile value.
    const double deviate = std::clamp(Deviate(seed, number), -3.0, 3.0);
    return hv * std::max(0.05, 1 + scatterPercent / 100 * deviate);
}

double BenchSample::DiagonalUm(double hv) const {
    // Written as negated comparisons so that NaN gives 0 as well as zero and negative values do.
    if (!(hv > 0) || !(loadKgf > 0)) return 0;
    // The root is in millimetres and the factor 1000 makes it micrometres: 1 kgf at 185.44 HV
    // gives 0.1 mm, so 100 um.
    return 1000.0 * std::sqrt(1.8544 * loadKgf / hv);
}

bool BenchSample::Missed(int number) const {
    return std::find(missedPulses.begin(), missedPulses.end(), number) != missedPulses.end();
}

QString BenchSampleRead::Text() const {
    return line > 0 ? QStringLiteral("строка %1: %2").arg(line).arg(error) : error;
}

namespace {

std::optional<double> Number(QString text) {
    text = text.trimmed();
    // A decimal comma is accepted, so "0,5" reads as 0.5. A comma therefore can't group thousands:
    // "1,234.5" becomes "1.234.5" and is refused.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

BenchSampleRead Failure(int line, const QString& error) {
    BenchSampleRead read;
    read.line = line;
    read.error = error;
    return read;
}

}  // namespace

BenchSampleRead ParseBenchSample(const QByteArray& bytes) {
    using ProfilePoint = BenchSample::ProfilePoint;
    BenchSample s;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    std::map<QString, int> seen;  // key -> line
    bool inProfile = false;
    int profileLine = 0;
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = lines[i];
        // The comment goes before the search for '=', so an equals sign inside a comment doesn't
        // make the line a key. Trimming then also drops the '\r' of Windows line ends.
        if (const int hash = line.indexOf(QLatin1Char('#')); hash >= 0) line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) continue;

        // The equals sign alone decides that a line is a key, even after "profile": keys may stand
        // between or after the table's rows, and inProfile stays set.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            if (line == QLatin1String("profile")) {
                if (profileLine > 0)
                    return Failure(
                        number,
                        QStringLiteral("таблица профиля уже начата в строке %1").arg(profileLine));
                inProfile = true;
                profileLine = number;
                continue;
            }
            if (!inProfile)
                return Failure(
                    number,
                    QStringLiteral("ожидается «ключ = значение» или «profile»: «%1»").arg(line));
            const QStringList words = line.split(kSpaces, Qt::SkipEmptyParts);
            const auto distance = words.size() == 2 ? Number(words[0]) : std::nullopt;
            const auto hardness = words.size() == 2 ? Number(words[1]) : std::nullopt;
            if (!distance || !hardness)
                return Failure(
                    number,
                    QStringLiteral("строка профиля: ожидаются расстояние от края (мкм) и HV: «%1»")
                        .arg(line));
            const ProfilePoint point{distance.value_or(0), hardness.value_or(0)};
            if (!(point.hv > 0))
                return Failure(number, QStringLiteral("твёрдость профиля должна быть больше нуля"));
            // Equal distances are refused too. The first row has nothing to be compared with and
            // may be negative.
            if (!s.profile.empty() && !(point.distanceUm > s.profile.back().distanceUm))
                return Failure(number, QStringLiteral("расстояния профиля должны возрастать"));
            s.profile.push_back(point);
            continue;
        }

        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (const auto before = seen.find(key); before != seen.end())
            return Failure(
                number, QStringLiteral("«%1» уже задан в строке %2").arg(key).arg(before->second));
        seen[key] = number;
        // Both helpers return nothing on success and the failure otherwise, leaving the target
        // unchanged in that case.
        auto positive = [&](double& target) -> std::optional<BenchSampleRead> {
            const auto v = Number(value);
            if (!v || !(*v > 0))
                return Failure(number,
                               QStringLiteral("«%1»: ожидается положительное число").arg(key));
            target = *v;
            return std::nullopt;
        };
        auto any = [&](double& target) -> std::optional<BenchSampleRead> {
            const auto v = Number(value);
            if (!v) return Failure(number, QStringLiteral("«%1»: ожидается число").arg(key));
            target = *v;
            return std::nullopt;
        };
        std::optional<BenchSampleRead> failed;
        if (key == QLatin1String("load_kgf")) {
            failed = positive(s.loadKgf);
        } else if (key == QLatin1String("um_per_pixel")) {
            failed = positive(s.umPerPixel);
        } else if (key == QLatin1String("edge_x_um")) {
            failed = any(s.edgeXUm);
        } else if (key == QLatin1String("side")) {
            if (value == QLatin1String("+"))
                s.side = +1;
            else if (value == QLatin1String("-"))
                s.side = -1;
            else
                failed = Failure(number, QStringLiteral("«side»: ожидается + или -"));
        } else if (key == QLatin1String("scatter_percent")) {
            failed = any(s.scatterPercent);
            if (!failed && !(s.scatterPercent >= 0 && s.scatterPercent <= 50))
                failed = Failure(number, QStringLiteral("«scatter_percent»: ожидается от 0 до 50"));
        } else if (key == QLatin1String("seed")) {
            bool ok = false;
            const uint value32 = value.toUInt(&ok);
            if (!ok) failed = Failure(number, QStringLiteral("«seed»: ожидается целое число"));
            // On a failed conversion this stores a value as well, but the sample is dropped when
            // the failure is returned below.
            s.seed = value32;
        } else if (key == QLatin1String("tilt_um_per_mm")) {
            failed = any(s.tiltUmPerMm);
        } else if (key == QLatin1String("focus_z_um")) {
            failed = any(s.focusZUm);
        } else if (key == QLatin1String("rotation_deg")) {
            failed = any(s.rotationDeg);
        } else if (key == QLatin1String("missed_pulses")) {
            static const QRegularExpression kSeparators(QStringLiteral("[\\s,;]+"));
            // An empty value gives an empty list and no error; repeated numbers are kept and make
            // no difference to Missed.
            for (const QString& word : value.split(kSeparators, Qt::SkipEmptyParts)) {
                bool ok = false;
                const int pulse = word.toInt(&ok);
                if (!ok || pulse < 1) {
                    failed = Failure(
                        number,
                        QStringLiteral("«missed_pulses»: ожидаются номера импульсов от 1: «%1»")
                            .arg(word));
                    break;
                }
                s.missedPulses.push_back(pulse);
            }
        } else {
            failed = Failure(number, QStringLiteral("неизвестный ключ «%1»").arg(key));
        }
        if (failed) return *failed;
    }
    // Presence is judged by the keys seen, not by values, since 0 is a legitimate edge_x_um.
    for (const char* required : {"load_kgf", "um_per_pixel", "edge_x_um"})
        if (!seen.count(QLatin1String(required)))
            return Failure(0, QStringLiteral("в файле нет «%1»").arg(required));
    if (s.profile.empty())
        return profileLine > 0
                   ? Failure(profileLine, QStringLiteral("таблица профиля пуста"))
                   : Failure(0, QStringLiteral("в файле нет таблицы профиля («profile»)"));
    BenchSampleRead read;
    read.sample = std::move(s);
    return read;
}

BenchSampleRead ReadBenchSample(const QString& path) {
    FileStatus probe;
    switch (ProbeFile(path, &probe)) {
        case FilePresence::NotFound:
            return Failure(
                0, QStringLiteral("не удаётся прочитать файл: %1").arg(FileErrorText(ENOENT)));
        case FilePresence::Unreadable:
            return Failure(0, QStringLiteral("не удаётся прочитать файл: %1").arg(probe.reason));
        case FilePresence::Readable:
            break;
    }
    // A specimen is a few dozen lines: a file beyond the bound is not one.
    const std::optional<QByteArray> bytes = ReadFileHead(path, kMaxBenchSampleBytes + 1);
    if (!bytes) return Failure(0, QStringLiteral("не удаётся прочитать файл"));
    // One byte more than the limit was asked for, so a file of exactly 1048576 bytes passes and a
    // longer one shows itself without being read whole.
    if (bytes->size() > kMaxBenchSampleBytes)
        return Failure(0, QStringLiteral("файл больше %1 КБ").arg(kMaxBenchSampleBytes / 1024));
    return ParseBenchSample(*bytes);
}

#pragma once

// Small helpers shared by the benchmark programs: medians, a prompter that never blocks, and the
// offscreen platform default.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "filechooser.h"
#include "prompter.h"
#include "records.h"

namespace bench {

// The i-th of a run of square-pyramid records with diagonals and hardness numbers that vary.
inline QuadraticRecord SampleQuadratic(int i) {
    QuadraticRecord r;
    r.d1 = 30.0f + float(i % 97) * 0.01f;
    r.d2 = 29.0f + float(i % 89) * 0.01f;
    r.dm = (r.d1 + r.d2) / 2;
    r.hardness = 180.0f + float((i * 37) % 400) * 0.1f;
    r.x = {i % 1000, 2, 3, 4};
    return r;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline double Min(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

inline double Max(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// Without a display the benchmarks run on the offscreen platform, unless told otherwise.
inline void DefaultToOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A message box would block a benchmark forever: report it on stderr and answer the first button.
class StderrPrompter : public Prompter {
  public:
    Button Show(const QString& caption, const QString& text, Icon, Buttons buttons) override {
        ++shown;
        std::fprintf(stderr, "[message box] %s: %s\n", qPrintable(caption), qPrintable(text));
        return buttons.testFlag(Yes) ? Yes : Ok;
    }
    int shown = 0;
};

// A benchmark opens no file dialog: every dialog is cancelled.
class NoFileChooser : public FileChooser {
  public:
    FileDialogResult OpenFiles(const FileDialogRequest&, bool) override { return {}; }
    FileDialogResult SaveFile(const FileDialogRequest&) override { return {}; }
};

// Wall time of one call, in milliseconds.
template <typename Work>
double TimeMs(Work work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// "--runs N" anywhere on the command line; the default otherwise.
inline int RunsFromArgs(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs") {
            const int n = QByteArray(argv[i + 1]).toInt();
            return n > 0 ? n : fallback;
        }
    return fallback;
}

}  // namespace bench

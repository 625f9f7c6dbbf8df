#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The sample the simulated bench shows: a polished section with its edge along the stage's Y
// axis, a hardness profile from that edge inwards, and how the simulated camera and tester stand
// for the real ones. Read from a small text file of our own (see ReadBenchSample).
struct BenchSample {
    struct ProfilePoint {
        double distanceUm;  // from the edge into the sample
        double hv;
    };

    double loadKgf = 0;                 // the tester's load
    double umPerPixel = 0;              // the objective's scale at every frame size
    double edgeXUm = 0;                 // stage X of the edge
    int side = +1;                      // +1: the sample lies towards larger X, -1: smaller
    std::vector<ProfilePoint> profile;  // distances increasing
    double scatterPercent = 0;          // standard deviation of each indentation's hardness
    uint32_t seed = 1;                  // of the scatter
    double tiltUmPerMm = 0;             // surface height per mm of distance from the edge
    double focusZUm = 5000;             // stage Z at which the surface at the edge is sharp
    double rotationDeg = 0;             // the indenter's turn from the stage's axes
    std::vector<int> missedPulses;      // pulses (from 1) that leave no indentation

    // Distance of a stage X from the edge into the sample; negative in the mount.
    double DistanceUm(double xUm) const { return side * (xUm - edgeXUm); }
    // The profile at a distance: linear between its points, constant beyond its ends.
    double HardnessAt(double distanceUm) const;
    // The hardness of the indentation left by pulse `number` (from 1) at a distance: the profile
    // with the scatter of that pulse.
    double IndentHardness(int number, double distanceUm) const;
    // The diagonal of a square-pyramid indentation of the given hardness under the load:
    // d = sqrt(1.8544 P / HV) mm.
    double DiagonalUm(double hv) const;
    bool Missed(int number) const;
    // Height of the surface above its height at the edge, micrometres.
    double HeightUm(double xUm) const { return tiltUmPerMm * DistanceUm(xUm) / 1000.0; }
};

struct BenchSampleRead {
    std::optional<BenchSample> sample;
    int line = 0;   // the line the error is on; 0: the file as a whole
    QString error;  // empty when read
    // "строка 7: ..." or the error alone.
    QString Text() const;
};

// The file: "key = value" lines and, after a line "profile", the rows of the profile table
// (distance from the edge in um, then HV); '#' begins a comment. Keys: load_kgf, um_per_pixel,
// edge_x_um (required); side (+ or -), scatter_percent, seed, tilt_um_per_mm, focus_z_um,
// rotation_deg, missed_pulses (numbers separated by spaces or commas).
BenchSampleRead ParseBenchSample(const QByteArray& text);
// Reads the file (a regular file of at most kMaxBenchSampleBytes) and parses it.
inline constexpr qint64 kMaxBenchSampleBytes = 1024 * 1024;
BenchSampleRead ReadBenchSample(const QString& path);

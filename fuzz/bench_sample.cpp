// The simulated bench's specimen file: its keys and profile, and what the bench computes from a
// sample that was read.
#include "benchsample.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BenchSampleRead read = ParseBenchSample(fuzz::Bytes(data, size));
    read.Text();
    if (!read.sample) return 0;
    const BenchSample& s = *read.sample;
    for (double x : {-1e9, s.edgeXUm - 100, s.edgeXUm, s.edgeXUm + 250, 1e9}) {
        const double distance = s.DistanceUm(x);
        const double hv = s.HardnessAt(distance);
        s.IndentHardness(3, distance);
        s.DiagonalUm(hv);
        s.HeightUm(x);
    }
    s.Missed(1);
    return 0;
}

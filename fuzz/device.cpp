// What devices hand over: a scanner's frame parameters and the bytes of its frames, and a
// camera's frame-size enumeration.
//
// Input: one byte of choices; for the scanner, up to three frames of 20 bytes of parameters and a
// 2-byte length of the bytes read for it; for the camera, spans of 25 bytes.
#include <vector>

#include "binaryio.h"
#include "fuzzinput.h"
#include "pagebuilder.h"
#include "v4l2mapping.h"

namespace {

void Scanner(const uint8_t* data, size_t size) {
    PageBuilder builder;
    // Small frames only: a large one is slow to fill under the sanitizers, not wrong.
    builder.SetFrameLimit(1 << 20);
    for (int frame = 0; frame < 3 && size >= 22; ++frame) {
        const char* p = reinterpret_cast<const char*>(data);
        SANE_Parameters parameters{};
        // The formats SANE names and a few it does not (within the enumeration's range).
        parameters.format = static_cast<SANE_Frame>(binio::GetU32(p) % 8);
        parameters.last_frame = binio::GetI32(p + 4) & 1;
        parameters.bytes_per_line = binio::GetI32(p + 8);
        parameters.pixels_per_line = binio::GetI32(p + 12);
        parameters.lines = binio::GetI32(p + 16);
        // The depth from a short list, the way backends name it.
        static constexpr int kDepths[] = {1, 8, 16, 0, 2, 24};
        parameters.depth = kDepths[static_cast<uint8_t>(p[20]) % 6];
        size_t length = static_cast<uint8_t>(p[21]) * 16u;
        data += 22;
        size -= 22;
        length = std::min(length, size);
        if (!builder.BeginFrame(parameters)) return;
        builder.Append(data, length);
        if (builder.Overfull()) return;
        data += length;
        size -= length;
        builder.EndFrame();
        if (parameters.last_frame) break;
    }
    builder.TakeImage();
}

void Camera(const uint8_t* data, size_t size) {
    std::vector<V4l2FrameSizeSpan> spans;
    for (; size >= 25 && spans.size() < 8; data += 25, size -= 25) {
        const char* p = reinterpret_cast<const char*>(data);
        V4l2FrameSizeSpan span;
        span.discrete = p[0] & 1;
        span.minWidth = binio::GetU32(p + 1);
        span.maxWidth = binio::GetU32(p + 5);
        span.stepWidth = binio::GetU32(p + 9);
        span.minHeight = binio::GetU32(p + 13);
        span.maxHeight = binio::GetU32(p + 17);
        span.stepHeight = binio::GetU32(p + 21);
        spans.push_back(span);
    }
    V4l2FrameSizes(spans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz::TakeByte(data, size) & 1)
        Camera(data, size);
    else
        Scanner(data, size);
    return 0;
}

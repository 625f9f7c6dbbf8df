#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The pipe between the program and its scanner helper, hardness-scan, which alone loads libsane.
// The program writes requests to the helper's standard input; the helper writes replies and page
// data to its standard output. Both ends are on one machine: numbers are in the host's byte order.
//
// Every message is an 8-byte header, the message type and the length of its body (uint32 each),
// then the body. A body holds int32/uint32 fields and strings (a uint32 byte count, then UTF-8
// bytes). No body is longer than kMaxBody; a reader treats a longer length, a body that ends inside
// a field or a string longer than kMaxString as a broken pipe and ends the helper.
//
// Requests and their replies (each request but Cancel gets exactly one reply, in order):
//   Init                                  -> Status {status}
//   GetDevices                            -> Devices {status, count, count x 4 strings:
//                                                     name, vendor, model, type}
//   Open {name}                           -> Opened {status, handle}
//   Close {handle}                        -> Status {good}
//   OptionDescriptor {handle, option}     -> Descriptor {present; when present: name, title,
//                                            desc, type, unit, size, cap, constraint type, then
//                                            the constraint: a string list (count, strings), a
//                                            word list (count, words) or a range (min, max, quant)}
//   ControlOption {handle, option, action, size, size bytes of value}
//                                         -> Controlled {status, info, size, size bytes of value}
//   Start {handle}                        -> Started {status; when good: format, last frame,
//                                            bytes per line, pixels per line, lines, depth}
//   Cancel {handle}                       (no reply)
// After a good Started the frame's bytes follow as Data messages (the body is the bytes), ended by
// FrameEnd {status}: EOF when the frame is whole, CANCELLED after a Cancel, or the backend's error.
// While a frame streams the program sends only Cancel; the helper looks for it between two reads.
// The helper closes its devices and SANE and ends when its standard input closes.
namespace scanpipe {

enum class Message : uint32_t {
    Init = 1,
    GetDevices,
    Open,
    Close,
    OptionDescriptor,
    ControlOption,
    Start,
    Cancel,
    Status = 64,
    Devices,
    Opened,
    Descriptor,
    Controlled,
    Started,
    Data,
    FrameEnd,
};

struct Header {
    uint32_t type = 0;
    uint32_t length = 0;
};
static_assert(sizeof(Header) == 8);

// A Data message carries at most this many bytes.
constexpr uint32_t kMaxData = 1024 * 1024;
constexpr uint32_t kMaxBody = kMaxData + 64;
constexpr uint32_t kMaxString = 64 * 1024;
constexpr uint32_t kMaxListItems = 4096;
// An option's value (SANE sizes it; a word array of a few thousand entries at most).
constexpr uint32_t kMaxValue = 64 * 1024;

// A body being written.
class Writer {
  public:
    Writer& U32(uint32_t value);
    Writer& I32(int32_t value) { return U32(uint32_t(value)); }
    Writer& String(const char* text);  // null is written as an empty string
    Writer& Bytes(const void* data, size_t size);
    // The message: header, then the body so far.
    std::vector<uint8_t> Message(scanpipe::Message type) const;
    const std::vector<uint8_t>& Body() const { return body_; }

  private:
    std::vector<uint8_t> body_;
};

// A body being read: every read checks the bytes left and fails (for good) past them.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool String(std::string& text);
    bool Bytes(void* out, size_t size);
    bool Ok() const { return ok_; }
    size_t Left() const { return left_; }

  private:
    const uint8_t* data_;
    size_t left_;
    bool ok_ = true;
};

// An option descriptor as it crosses the pipe: it owns its strings and constraint, and `sane`
// points into them.
struct Descriptor {
    std::string name, title, desc;
    std::vector<std::string> strings;
    std::vector<SANE_String_Const> stringPointers;  // null-terminated
    std::vector<SANE_Word> words;                   // count first, as SANE has it
    SANE_Range range{};
    SANE_Option_Descriptor sane{};
};

void WriteDescriptor(Writer& writer, const SANE_Option_Descriptor& descriptor);
// Fills `descriptor` (its `sane` pointing into itself); false for a broken body.
bool ReadDescriptor(Reader& reader, Descriptor& descriptor);

void WriteParameters(Writer& writer, const SANE_Parameters& parameters);
bool ReadParameters(Reader& reader, SANE_Parameters& parameters);

}  // namespace scanpipe

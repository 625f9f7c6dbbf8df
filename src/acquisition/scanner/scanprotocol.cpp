/*
 * Packs values into message bodies and unpacks them at the other end. Writer appends to body_ and
 * Message puts the type and size in front; Reader moves through received bytes, and its first
 * failed read makes all later ones fail. The matching write and read functions must keep the same
 * field order, since nothing in the data names a field. Integers are copied in the machine's own
 * byte order, so both ends must share it.
 */
#include "scanprotocol.h"

#include <cstring>

namespace scanpipe {

Writer& Writer::U32(uint32_t value) { return Bytes(&value, sizeof value); }

// Writes the length and then the bytes without a terminator: "abc" takes 4 + 3 bytes. Null is sent
// as an empty string, and text over kMaxString is cut, as Reader::String refuses longer ones.
Writer& Writer::String(const char* text) {
    const size_t size = text ? std::strlen(text) : 0;
    const uint32_t kept = uint32_t(size < kMaxString ? size : kMaxString);
    U32(kept);
    return Bytes(text, kept);
}

Writer& Writer::Bytes(const void* data, size_t size) {
    // Returns before data is used, which lets String pass a null pointer with length 0.
    if (size == 0) return *this;
    const auto* bytes = static_cast<const uint8_t*>(data);
    body_.insert(body_.end(), bytes, bytes + size);
    return *this;
}

std::vector<uint8_t> Writer::Message(scanpipe::Message type) const {
    // The size in the header counts the body only, not the header itself.
    const Header header{uint32_t(type), uint32_t(body_.size())};
    std::vector<uint8_t> message(sizeof header + body_.size());
    std::memcpy(message.data(), &header, sizeof header);
    if (!body_.empty()) std::memcpy(message.data() + sizeof header, body_.data(), body_.size());
    return message;
}

bool Reader::Bytes(void* out, size_t size) {
    // Comparing with left_ rather than adding to a position cannot overflow. A failed read copies
    // nothing and leaves the position unchanged.
    if (!ok_ || size > left_) {
        ok_ = false;
        return false;
    }
    if (size > 0) std::memcpy(out, data_, size);
    data_ += size;
    left_ -= size;
    return true;
}

bool Reader::U32(uint32_t& value) { return Bytes(&value, sizeof value); }

bool Reader::I32(int32_t& value) {
    uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = int32_t(raw);
    return true;
}

bool Reader::String(std::string& text) {
    uint32_t size = 0;
    if (!U32(size)) return false;
    // Checked before the text is assigned, so a false length neither allocates nor reads past the
    // end: 5 announced with 3 left fails.
    if (size > kMaxString || size > left_) {
        ok_ = false;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(data_), size);
    data_ += size;
    left_ -= size;
    return true;
}

void WriteDescriptor(Writer& writer, const SANE_Option_Descriptor& d) {
    writer.String(d.name).String(d.title).String(d.desc);
    writer.I32(d.type).I32(d.unit).I32(d.size).I32(d.cap);
    // A list or range whose pointer is null is sent as no constraint, so the reader does not wait
    // for items that never come.
    SANE_Constraint_Type constraint = d.constraint_type;
    if (constraint == SANE_CONSTRAINT_STRING_LIST && !d.constraint.string_list)
        constraint = SANE_CONSTRAINT_NONE;
    if (constraint == SANE_CONSTRAINT_WORD_LIST && !d.constraint.word_list)
        constraint = SANE_CONSTRAINT_NONE;
    if (constraint == SANE_CONSTRAINT_RANGE && !d.constraint.range)
        constraint = SANE_CONSTRAINT_NONE;
    writer.I32(constraint);
    if (constraint == SANE_CONSTRAINT_STRING_LIST) {
        uint32_t count = 0;
        while (count < kMaxListItems && d.constraint.string_list[count]) ++count;
        writer.U32(count);
        for (uint32_t i = 0; i < count; ++i) writer.String(d.constraint.string_list[i]);
    } else if (constraint == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word listed = d.constraint.word_list[0];
        // A negative count becomes 0 and a large one stops at kMaxListItems, the most
        // ReadDescriptor accepts.
        const uint32_t count =
            listed < 0 ? 0 : uint32_t(listed < SANE_Word(kMaxListItems) ? listed : kMaxListItems);
        writer.U32(count);
        for (uint32_t i = 1; i <= count; ++i) writer.I32(d.constraint.word_list[i]);
    } else if (constraint == SANE_CONSTRAINT_RANGE) {
        writer.I32(d.constraint.range->min).I32(d.constraint.range->max);
        writer.I32(d.constraint.range->quant);
    }
}

// d.sane points into d's own strings and vectors, so it is valid only while those stay in place
// and unchanged. On false d may be partly filled.
bool ReadDescriptor(Reader& reader, Descriptor& d) {
    int32_t type = 0, unit = 0, size = 0, cap = 0, constraint = 0;
    if (!reader.String(d.name) || !reader.String(d.title) || !reader.String(d.desc) ||
        !reader.I32(type) || !reader.I32(unit) || !reader.I32(size) || !reader.I32(cap) ||
        !reader.I32(constraint))
        return false;
    if (size < 0 || uint32_t(size) > kMaxValue) return false;
    d.sane = {};
    d.sane.name = d.name.c_str();
    d.sane.title = d.title.c_str();
    d.sane.desc = d.desc.c_str();
    d.sane.type = SANE_Value_Type(type);
    d.sane.unit = SANE_Unit(unit);
    d.sane.size = size;
    d.sane.cap = cap;
    d.sane.constraint_type = SANE_Constraint_Type(constraint);
    uint32_t count = 0;
    switch (d.sane.constraint_type) {
        case SANE_CONSTRAINT_NONE:
            return true;
        case SANE_CONSTRAINT_STRING_LIST:
            if (!reader.U32(count) || count > kMaxListItems) return false;
            d.strings.resize(count);
            for (std::string& s : d.strings)
                if (!reader.String(s)) return false;
            d.stringPointers.clear();
            // Pointers are taken only once all strings are read, because reading into a string can
            // move its text.
            for (const std::string& s : d.strings) d.stringPointers.push_back(s.c_str());
            d.stringPointers.push_back(nullptr);
            d.sane.constraint.string_list = d.stringPointers.data();
            return true;
        case SANE_CONSTRAINT_WORD_LIST:
            if (!reader.U32(count) || count > kMaxListItems) return false;
            // Filling with the count puts it in element 0, where SANE expects it: a count of 3
            // gives {3, 3, 3, 3}, and the loop replaces the last three.
            d.words.assign(size_t(count) + 1, SANE_Word(count));
            for (uint32_t i = 1; i <= count; ++i)
                if (!reader.I32(d.words[i])) return false;
            d.sane.constraint.word_list = d.words.data();
            return true;
        case SANE_CONSTRAINT_RANGE:
            if (!reader.I32(d.range.min) || !reader.I32(d.range.max) || !reader.I32(d.range.quant))
                return false;
            d.sane.constraint.range = &d.range;
            return true;
    }
    // Reached when the received number is none of the known constraint types.
    return false;
}

void WriteParameters(Writer& writer, const SANE_Parameters& p) {
    writer.I32(p.format).I32(p.last_frame).I32(p.bytes_per_line).I32(p.pixels_per_line);
    writer.I32(p.lines).I32(p.depth);
}

bool ReadParameters(Reader& reader, SANE_Parameters& p) {
    int32_t format = 0, last = 0;
    if (!reader.I32(format) || !reader.I32(last) || !reader.I32(p.bytes_per_line) ||
        !reader.I32(p.pixels_per_line) || !reader.I32(p.lines) || !reader.I32(p.depth))
        return false;
    p.format = SANE_Frame(format);
    // Any nonzero value counts as true.
    p.last_frame = last ? SANE_TRUE : SANE_FALSE;
    return true;
}

}  // namespace scanpipe

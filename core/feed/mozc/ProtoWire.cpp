/*
 * Reads and writes tagged fields of the protocol buffers wire format without knowing any message's
 * schema. ForEachProtoField reads a tag, lets skipValue step over the value, and hands on views
 * into the caller's buffer, which must outlive their use. Groups are stepped over by skipGroup and
 * skipValue calling each other. The readers share one position, at, which moves forward and never
 * passes the end of the data; the size checks rely on that.
 */
#include "core/feed/mozc/ProtoWire.h"

namespace {

enum WireType { Varint = 0, Fixed64 = 1, LengthDelimited = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

// Seven bits a byte, lowest first, with the high bit set while more follow: AC 02 gives 0x2C + (2
// << 7) = 300. Fails when the data ends early or the tenth byte still asks for another.
bool readVarint(std::string_view data, std::size_t& at, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= data.size())
            return false;
        const auto byte = static_cast<unsigned char>(data[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

void appendVarint(std::string& out, std::uint64_t value)
{
    // 300 is written as AC (0x2C with the high bit), then 02. Zero skips the loop and still gets
    // its one byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void appendTag(std::string& out, std::uint32_t number, int wireType)
{
    // The low three bits hold the wire type: field 2, length-delimited, is (2 << 3) | 2 = 0x12.
    appendVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(wireType));
}

// Skips a group's fields up to its end tag; groups may nest.
bool skipGroup(std::string_view data, std::size_t& at, std::uint32_t number, int depth);

bool skipValue(std::string_view data, std::size_t& at, std::uint32_t number, int wireType, int depth,
               ProtoField* field)
{
    switch (wireType) {
    case Varint: {
        std::uint64_t value = 0;
        if (!readVarint(data, at, value))
            return false;
        if (field)
            field->varint = value;
        return true;
    }
    case Fixed64:
        // The subtraction cannot wrap, as at is never beyond the size; at + 8 > size could
        // overflow.
        if (data.size() - at < 8)
            return false;
        at += 8;
        return true;
    case Fixed32:
        if (data.size() - at < 4)
            return false;
        at += 4;
        return true;
    case LengthDelimited: {
        std::uint64_t length = 0;
        // The length is compared in 64 bits before it is narrowed, so a huge one is refused and
        // not cut down to a small one.
        if (!readVarint(data, at, length) || length > data.size() - at)
            return false;
        if (field)
            field->payload = data.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        return true;
    }
    case StartGroup:
        return skipGroup(data, at, number, depth + 1);
    default:
        return false;
    }
}

bool skipGroup(std::string_view data, std::size_t& at, std::uint32_t number, int depth)
{
    // Bounds the recursion, so deeply nested input cannot exhaust the stack: 64 open groups pass,
    // a 65th fails.
    if (depth > 64)
        return false;
    while (at < data.size()) {
        std::uint64_t tag = 0;
        // Field numbers run from 1 to 2^29 - 1. Checking before the cast keeps a larger one from
        // being truncated into a valid one.
        if (!readVarint(data, at, tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1FFFFFFF)
            return false;
        const auto fieldNumber = static_cast<std::uint32_t>(tag >> 3);
        const int wireType = static_cast<int>(tag & 7);
        // An end tag must carry the number of the group it closes.
        if (wireType == EndGroup)
            return fieldNumber == number;
        // No field is passed, so values inside the group do not overwrite those of the outer
        // field.
        if (!skipValue(data, at, fieldNumber, wireType, depth, nullptr))
            return false;
    }
    // The data ran out before the end tag.
    return false;
}

} // namespace

bool ForEachProtoField(std::string_view message, const std::function<void(const ProtoField&)>& each)
{
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t start = at;
        std::uint64_t tag = 0;
        if (!readVarint(message, at, tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1FFFFFFF)
            return false;
        ProtoField field;
        field.number = static_cast<std::uint32_t>(tag >> 3);
        field.wireType = static_cast<int>(tag & 7);
        // An end tag here has no group to close.
        if (field.wireType == EndGroup || !skipValue(message, at, field.number, field.wireType, 0, &field))
            return false;
        // From the first byte of the tag to the end of the value; for a group that includes its
        // end tag.
        field.raw = message.substr(start, at - start);
        each(field);
    }
    return true;
}

void AppendProtoVarint(std::string& out, std::uint32_t number, std::uint64_t value)
{
    appendTag(out, number, Varint);
    appendVarint(out, value);
}

void AppendProtoBytes(std::string& out, std::uint32_t number, std::string_view bytes)
{
    appendTag(out, number, LengthDelimited);
    appendVarint(out, bytes.size());
    out.append(bytes);
}

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The protocol buffers wire format, as far as Mozc's files need it: fields
// read as they stand (so unknown ones are copied byte for byte), and varint
// and length-delimited fields written.
struct ProtoField {
    std::uint32_t number = 0;
    int wireType = 0;
    // The whole field as it stands: tag and value.
    std::string_view raw;
    // A varint's value.
    std::uint64_t varint = 0;
    // A length-delimited field's contents.
    std::string_view payload;
};

// Calls each for every field of a message in order; false, at the first
// field that is not well formed (nothing more is called).
[[nodiscard]] bool ForEachProtoField(std::string_view message,
                                     const std::function<void(const ProtoField&)>& each);

void AppendProtoVarint(std::string& out, std::uint32_t number, std::uint64_t value);
void AppendProtoBytes(std::string& out, std::uint32_t number, std::string_view bytes);

#pragma once
// Byte strings of the simulator and their hexadecimal text form ("01 0E 01 01").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unitsim {

using Bytes = std::vector<uint8_t>;

// Upper-case hexadecimal pairs separated by single spaces.
std::string HexString(const uint8_t* data, size_t size);
inline std::string HexString(const Bytes& bytes) {
    return HexString(bytes.data(), bytes.size());
}

// Reads pairs of hexadecimal digits, spaces between pairs optional. Nothing on any other character
// or an odd digit count.
std::optional<Bytes> ParseHex(std::string_view text);

} // namespace unitsim

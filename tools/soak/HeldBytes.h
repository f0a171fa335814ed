#pragma once
// What a string of a record holds beyond the record itself, for the ledgers' own counts.
#include <cstddef>
#include <string>

// Bytes of a string's text outside the string object (none while it fits in place).
inline size_t TextBytes(const std::string& s) {
    const char* self = reinterpret_cast<const char*>(&s);
    const bool inPlace = s.data() >= self && s.data() < self + sizeof s;
    return inPlace ? 0 : s.capacity() + 1;
}

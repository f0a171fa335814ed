#pragma once
// What the decoders tell the run of their jig, whether or not a window shows it: the key table
// changed, a unit identified itself, the unit read its memory back. The jig's run installs
// itself (outcome/Jig.h); every default does nothing.
#include <cstdint>
#include <string_view>

class RunEvents {
  public:
    virtual ~RunEvents() = default;
    // KeyResults has changed.
    virtual void KeyResultsChanged() {}
    // A unit has told its model and version: the test of a new unit starts.
    virtual void UnitIdentified(int32_t /*model*/, int /*major*/, int /*minor*/) {}
    // What the unit read back from its memory (the Larch's EEPROM test), as text.
    virtual void MemoryReadBack(std::string_view /*text*/) {}
};

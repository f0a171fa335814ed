#pragma once
// What the unit keeps of the station's commands (display rows, LEDs, control flags, contrast, LCD
// elements, the head's digit), its 256-byte EEPROM, the answers it owes (memory read result, the
// replies of the memory read exchange) and the reports it sends of its own accord.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sim/Bytes.h"

namespace unitsim {

enum class Model { Aspen, Birch, Cedar, Larch };

std::optional<Model> ModelFromName(std::string_view name);
const char* ModelName(Model model);
// Unit type code of the identity report: 3 Larch, 2 Cedar, 5 Birch (the Aspen sends none).
uint8_t UnitTypeCode(Model model);

// Message type codes of the long-frame models.
namespace msg {
constexpr uint8_t kVolume = 0x3B;
constexpr uint8_t kReadStart = 0x67;
constexpr uint8_t kReadRequest = 0x6E;
constexpr uint8_t kBlock = 0x70;
constexpr uint8_t kReadAccepted = 0x7A;
constexpr uint8_t kDataBlock = 0x81;
constexpr uint8_t kMemoryWrite = 0x99;
constexpr uint8_t kMemoryRead = 0x9A;
constexpr uint8_t kLeds = 0xA4;
constexpr uint8_t kLcdControl = 0xA6;
constexpr uint8_t kDisplayText = 0xA9;
constexpr uint8_t kControlFlags = 0xAB;
constexpr uint8_t kContrast = 0xAD;
constexpr uint8_t kIdentity = 0xB5;
constexpr uint8_t kReadResult = 0xB8;
constexpr uint8_t kKey = 0xC1;
} // namespace msg

// Reports: byte 0 is 0, the type, the index word, the count word, the data.
Bytes IdentityReport(Model model, uint8_t major, uint8_t minor);
Bytes KeyReport(uint8_t key, uint8_t state);
Bytes VolumeReport(uint8_t volume);
// Aspen: head data frame 05 00 B, B the key byte with bit 7 set while pressed.
Bytes AspenKeyFrame(uint8_t key, bool pressed);

// The character a head segment pattern draws (bit 0 top, 1 upper right, 2 lower right, 3 bottom,
// 4 lower left, 5 upper left, 6 middle, 7 the point), "?" for a pattern that is no character.
std::string HeadDigit(uint8_t segments);

class UnitModel {
  public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 16;
    static constexpr unsigned kBlockSize = 128;
    static constexpr size_t kMaxReadResult = 245; // a memory read result must fit one link transfer

    explicit UnitModel(Model model);

    Model GetModel() const { return model_; }

    // Takes in one message the station delivered; returns the messages the unit answers with.
    std::vector<Bytes> Apply(const Bytes& message);

    // The unit's state, one item a line, ending with the caller's lines (see docs).
    std::vector<std::string> Show() const;

    std::string Row(int row) const;
    uint8_t MemoryByte(unsigned address) const;
    const std::array<uint8_t, 256>& Eeprom() const { return eeprom_; }

  private:
    struct LcdElement {
        uint8_t state = 0;
        std::optional<uint16_t> value;
    };
    using LcdKey = std::tuple<uint8_t, uint8_t, uint8_t>; // element code, selector 1, selector 2

    void ApplyDisplayText(const Bytes& m, const uint8_t* data, size_t count);
    void ApplyLcdControl(const Bytes& m, const uint8_t* data, size_t count);
    std::vector<Bytes> MemoryReadResult(unsigned address, unsigned count) const;
    std::vector<Bytes> ReadExchangeBlocks(unsigned address, unsigned length) const;

    Model model_;
    std::array<std::array<char, kColumns>, kRows> rows_;
    uint8_t leds_ = 0;
    uint8_t flags_ = 0;
    Bytes contrast_;
    std::map<LcdKey, LcdElement> lcd_;
    uint8_t headSegments_ = 0;
    uint8_t headSecond_ = 0;
    std::array<uint8_t, 256> eeprom_;
};

} // namespace unitsim

#pragma once
// Values shared across one jig while it runs, and the settings file that keeps its port. It
// sits at the bottom of the station: it includes nothing of the station above it.
#include <cstdint>

enum ModelCode : int32_t { ModelNone = 0, ModelAspen = 1, ModelBirch = 2, ModelCedar = 3, ModelLarch = 4 };

constexpr int KeyResultCells = 40;
constexpr int SettingsRecordSize = 32;
constexpr const char* SettingsFileName = "SU52841.dat";

// Laid out as the settings file: the port index (little-endian on disk) and 28 bytes that the
// station never interprets and writes back as it read them.
struct TSettingsRecord {
    int32_t ComPortIndex = 0;
    uint8_t Reserved[28] = {};
};

struct TDatUnit {
    int32_t SelectedModel = ModelNone;
    TSettingsRecord SettingsRecord;
    int32_t DebugMode = 0;
    int32_t KeyResults[KeyResultCells] = {};
};

// COM number for a port index: the low 16 bits plus one, as an unsigned 16-bit number.
inline uint16_t PortNumberFromIndex(int32_t index) {
    return static_cast<uint16_t>((index & 0xFFFF) + 1);
}

// The COM number of the port the settings choose.
inline uint16_t ComPortNumber(const TDatUnit& Dat) {
    return PortNumberFromIndex(Dat.SettingsRecord.ComPortIndex);
}

// Fills the settings record from the first 32 bytes of the file (a short file replaces only the
// bytes it has). Silent on every failure: a missing or unreadable file, or a name that leads to
// something other than a regular file (a FIFO, a device), means COM 1. Never blocks. The caller
// hands the port its number.
void LoadSettings(TDatUnit& Dat, const char* fileName = SettingsFileName);

// Writes the 32-byte record as the whole file (a longer file is cut to 32 bytes): into a new
// file beside it, which replaces the old one only once it is whole, so a failed save leaves the
// old file as it was. A name that leads to something other than a regular file is not written
// through. Silent on every failure.
void SaveSettings(const TDatUnit& Dat, const char* fileName = SettingsFileName);

// The record as it stands in the file, and back.
void EncodeSettingsRecord(const TSettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]);
void DecodeSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize], TSettingsRecord& record);

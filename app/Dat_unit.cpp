/*
 * Keeps the settings record of the global Dat in a small binary file of fixed size. Loading and
 * saving share one layout, the port index in four bytes with the lowest first and then the
 * reserved bytes as they are, so the file does not depend on the machine's byte order.
 */
#include "app/Dat_unit.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TDatUnit Dat;

void EncodeSettingsRecord(const TSettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]) {
    // Unsigned, so that shifting is well defined for a negative index too: -1 becomes four bytes
    // of 255 and decodes to -1 again.
    const auto index = static_cast<uint32_t>(record.ComPortIndex);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(index >> (8 * i));
    std::memcpy(bytes + 4, record.Reserved, sizeof record.Reserved);
}

void DecodeSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize], TSettingsRecord& record) {
    uint32_t index = 0;
    for (int i = 0; i < 4; ++i)
        index |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    record.ComPortIndex = static_cast<int32_t>(index);
    std::memcpy(record.Reserved, bytes + 4, sizeof record.Reserved);
}

void LoadSettings(const char* fileName) {
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Without a readable file the station starts on index 0, which is COM 1.
        Dat.SettingsRecord.ComPortIndex = 0;
        return;
    }
    uint8_t bytes[SettingsRecordSize];
    // The buffer starts as the current record, so a file that ends early changes only the bytes it
    // holds.
    EncodeSettingsRecord(Dat.SettingsRecord, bytes);
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    DecodeSettingsRecord(bytes, Dat.SettingsRecord);
}

void SaveSettings(const char* fileName) {
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    uint8_t bytes[SettingsRecordSize];
    EncodeSettingsRecord(Dat.SettingsRecord, bytes);
    size_t put = 0;
    // One write may take only part of the bytes; the loop sends the rest.
    while (put < sizeof bytes) {
        const ssize_t n = ::write(fd, bytes + put, sizeof bytes - put);
        if (n <= 0) break;
        put += static_cast<size_t>(n);
    }
    ::close(fd);
}

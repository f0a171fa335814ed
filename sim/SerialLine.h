#pragma once
// The simulator's end of the serial line: a new pseudo-terminal with a symbolic link to its
// device in the working directory (the station opens COMN through such a link), or an existing
// device. Raw mode, 19200 8N1, non-blocking.
//
// For a pty we keep a descriptor of the device side open ourselves: the station may close and
// reopen its side as often as it likes without the master seeing end of file, and the raw
// settings stay on the device in between. The link's name is ours through a LinkClaim: an
// existing entry under it is replaced only when it is a link a simulator made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/Bytes.h"
#include "sim/LinkClaim.h"

namespace unitsim {

class SerialLine {
  public:
    static std::unique_ptr<SerialLine> CreatePty(const std::string& linkName, std::string& error);
    static std::unique_ptr<SerialLine> OpenDevice(const std::string& path, std::string& error);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    int Fd() const { return fd_; }
    const std::string& DevicePath() const { return devicePath_; }
    const std::string& LinkName() const { return linkName_; }

    // Reads what is waiting: >0 bytes, 0 nothing now, -1 the line is not usable at the moment
    // (EIO from a device whose other side has gone).
    long Read(uint8_t* buffer, size_t size);
    // Writes at once what the line takes and keeps the rest (up to a bound) for WritePending().
    void Write(const Bytes& bytes);
    void WritePending();
    bool HasPending() const { return !pending_.empty(); }
    unsigned long DiscardedBytes() const { return discarded_; }

    // Removes the link if it still points to our device.
    void RemoveLink();

  private:
    SerialLine() = default;

    int fd_ = -1;
    int deviceSideFd_ = -1;
    std::string devicePath_;
    std::string linkName_;
    std::unique_ptr<LinkClaim> claim_; // our right to the link's name, for a pty
    Bytes pending_;
    unsigned long discarded_ = 0;
};

} // namespace unitsim

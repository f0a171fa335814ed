#pragma once
// A serial port component that records every byte written and feeds scripted bytes and open
// errors, for tests of the stack without a line.
#include "comms/SerialPortComponent.h"

#include <deque>
#include <string>
#include <vector>

class FakeSerialPort : public SerialPortComponent {
  public:
    enum class OpenFailure { None, Held, Missing };

    void SetComNumber(uint16_t number) override {
        if (number == comNumber) return;
        comNumber = number;
        if (open) {
            open = false;
            ++reopenCount;
            Open();
        }
    }
    uint16_t ComNumber() const override { return comNumber; }
    void SetAutoOpen(bool on) override { autoOpen = on; }
    bool AutoOpen() const override { return autoOpen; }
    void Open() override {
        if (open) return;
        if (failure == OpenFailure::Held)
            throw PortAlreadyOpenError("Permission error while locking the device");
        if (failure == OpenFailure::Missing) throw PortOpenError("No such file or directory");
        open = true;
        ++openCount;
    }
    void Close() override {
        if (open) ++closeCount;
        open = false;
    }
    bool IsOpen() const override { return open; }
    void PutChar(uint8_t byte) override { written.push_back(byte); }
    // Recorded as one hand-over, then put byte by byte as the default does.
    void PutFrame(const uint8_t* bytes, int count) override {
        frameSizes.push_back(count);
        SerialPortComponent::PutFrame(bytes, count);
    }
    uint8_t GetChar() override {
        const uint8_t b = input.front();
        input.pop_front();
        return b;
    }
    int CharReady() const override { return static_cast<int>(input.size()); }

    // Queues bytes as received and raises the characters-available event for them.
    void Feed(const std::vector<uint8_t>& bytes) {
        input.insert(input.end(), bytes.begin(), bytes.end());
        if (OnTriggerAvail) OnTriggerAvail(CharReady());
    }

    // Takes and clears what was written so far.
    std::vector<uint8_t> TakeWritten() {
        std::vector<uint8_t> out;
        out.swap(written);
        return out;
    }

    // Takes and clears the sizes of the frames handed over whole so far.
    std::vector<int> TakeFrameSizes() {
        std::vector<int> out;
        out.swap(frameSizes);
        return out;
    }

    uint16_t comNumber = 0;
    bool autoOpen = false;
    bool open = false;
    OpenFailure failure = OpenFailure::None;
    int openCount = 0;
    int closeCount = 0;
    int reopenCount = 0;
    std::vector<uint8_t> written;
    std::vector<int> frameSizes;
    std::deque<uint8_t> input;
};

#pragma once
// The serial data module: the port component, the three link timers, the two frame formats on
// the line with their checks, the frame receivers with the received-frame ring, and the trace
// line for the serial monitor.
#include "comms/FrameFormat.h"
#include "comms/LinkTimer.h"
#include "comms/SerialPortComponent.h"

#include <cstdint>
#include <memory>

struct TLinkJig;

constexpr uint8_t SYN = 0x16;
constexpr uint8_t DLE = 0x10;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t HeadDataFrame = 0x05;
constexpr uint8_t HeadAckFrame = 0x06;

constexpr int TransmitFrameBufferSize = 256;
constexpr int RxFrameRingSize = 1024;
constexpr int CurrentFrameSize = 256;
// Longest trace line: 255 bytes of three characters, the gap and marker, and a terminating zero.
constexpr int TraceLineSize = 3 * 255 + 8 + 1;

class TCOM_LVL0_Serial {
  public:
    // The port and the timers call back into jig, whose module this is.
    TCOM_LVL0_Serial(TLinkJig& jig, std::unique_ptr<SerialPortComponent> port,
                     std::unique_ptr<LinkTimer> linkEstablish, std::unique_ptr<LinkTimer> retry,
                     std::unique_ptr<LinkTimer> activity);
    ~TCOM_LVL0_Serial();
    TCOM_LVL0_Serial(const TCOM_LVL0_Serial&) = delete;
    TCOM_LVL0_Serial& operator=(const TCOM_LVL0_Serial&) = delete;

    // Addressed by index 0, 1, 2 by the link.
    LinkTimer* Timer(int index) const;

    std::unique_ptr<LinkTimer> LinkEstablishTimer;
    std::unique_ptr<LinkTimer> RetryTimer;
    std::unique_ptr<LinkTimer> ActivityTimer;
    std::unique_ptr<SerialPortComponent> ApdComPort1;

    void LinkEstablishTimerTimer();
    void RetryTimerTimer();
    void ActivityTimerTimer();
    void ApdComPort1TriggerAvail(int count);

  private:
    TLinkJig& jig;
};

// Opens the port with the given COM number (the settings' ComPortIndex + 1, applied again at
// every Start) with the timers enabled. A port held by another program shows the operator's
// message and gives false; any other failure propagates as PortOpenError.
bool OpenSerialPort(TLinkJig& jig, uint16_t portNumber);
void CloseSerialPort(TLinkJig& jig);
bool SerialPortIsOpen(TLinkJig& jig);

enum class LongRxState : uint8_t { Hunt, GotSyn, GotDle, Data, DataDle, Check1, Check2 };
enum class HeadRxState : uint8_t { Hunt, GotSyn, GotDle, Kind, Data1, Data2, Sum };

// What the line and the senders dropped, by reason. Counting costs nothing and tells why a
// link is retrying.
struct TComLvl00Stats {
    uint32_t FramesReceived = 0;
    uint32_t BadFrameCheck = 0;
    uint32_t BadByteAfterDle = 0;
    uint32_t OverlongFrame = 0;
    uint32_t RingFull = 0;
    uint32_t BadHeadKind = 0;
    uint32_t BadHeadChecksum = 0;
    uint32_t FramesRefusedTooLong = 0;
};

struct TComLvl00State {
    uint8_t TransmitFrameBuffer[TransmitFrameBufferSize] = {SYN, DLE, STX};
    uint16_t TransmitFrameCheck = 0;

    uint8_t RxFrameRing[RxFrameRingSize] = {};
    int RingReadPos = 0;
    int RingMark = 0;
    int RingWritePos = 0;
    int RxFrameCount = 0;
    int RxByteCount = 0;
    uint16_t ReceiveFrameCheck = 0;
    uint8_t FirstCheckByte = 0;
    uint8_t SecondCheckByte = 0;
    LongRxState LongState = LongRxState::Hunt;
    HeadRxState HeadState = HeadRxState::Hunt;

    // The frame the link is handling: byte 0 its length (0 = none), then its data.
    uint8_t CurrentFrame[CurrentFrameSize] = {};

    TComLvl00Stats Stats;

    // Run once per drained frame; the link step in production, a recorder in some tests.
    void (*FrameHandler)(TLinkJig& jig) = nullptr;

    // The receiver and link of the model under test.
    const TFrameFormat* Format = &LongFrames;
};

// CRC-16/USB: polynomial 0x8005 reflected, preset 0xFFFF, complemented at the end.
uint16_t FrameCheckFeed(uint16_t reg, uint8_t byte);
uint16_t FrameCheck(const uint8_t* data, int n);
uint8_t HeadChecksum(uint8_t d1, uint8_t d2);

// Frame a length-prefixed message and hand it to the port in one call, then trace it. A
// message whose frame would not fit the transmit frame buffer is refused whole: nothing is
// written, it is counted, and false is returned.
bool SendLongFrame(TLinkJig& jig, const uint8_t* message);
bool SendShortFrame(TLinkJig& jig, const uint8_t* message);

// The trace line of a length-prefixed byte run, handed to the serial monitor.
void TraceFrame(TLinkJig& jig, const uint8_t* bytes, bool sent);
// Builds the trace line into out (TraceLineSize chars) and returns its length.
int BuildTraceLine(const uint8_t* bytes, bool sent, char* out);

void ReceiveLongFrameByte(TLinkJig& jig, uint8_t b);
void ReceiveShortFrameByte(TLinkJig& jig, uint8_t b);
// Drains every complete frame into CurrentFrame, traces it and runs FrameHandler (LinkStep when
// none is set); stops early when a handler reset the ring.
void DrainReceivedFrames(TLinkJig& jig);
// Feeds a batch to the long or the head receiver, then drains.
void ReceiveBytesAndDrain(TLinkJig& jig, const uint8_t* bytes, int n, bool head);
void ResetReceiveState(TLinkJig& jig);

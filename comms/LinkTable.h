#pragma once
// The link's calls up into the message layer of its jig. The message layer installs its table
// when its jig is made; a jig of the frames and the link alone keeps this one, in which every
// call does nothing and the link has nothing to send.
#include <cstdint>

class TLinkTable {
  public:
    virtual ~TLinkTable() = default;
    // A frame the link accepted: its bytes after the length byte (the link header first), and
    // their count. The link has already marked the frame handled.
    virtual void DeliverTransfer(const uint8_t* /*bytes*/, int /*length*/) {}
    // A head data frame: its three bytes (kind and two data bytes).
    virtual void DeliverHeadFrame(const uint8_t* /*bytes*/, int /*length*/) {}
    // Everything sent has been acknowledged and the unit grants credit.
    virtual void TransmitReady() {}
    // The oldest queued message, its length byte first, into out (256 bytes); false when none.
    virtual bool TakeNextMessage(uint8_t* /*out*/) { return false; }
    virtual void ClearQueue() {}
    // Something waits to be sent: a queued message, or the memory exchange waiting for credit.
    virtual bool MessagesWaiting() { return false; }
};

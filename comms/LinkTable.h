#pragma once
// The link's calls up into the message layer. The message layer installs its table at start-up;
// until then (and in programs that link the frames and the link alone) every call does nothing
// and the link has nothing to send.
#include <cstdint>

struct TLinkTable {
    // A frame the link accepted: its bytes after the length byte (the link header first), and
    // their count. The link has already marked the frame handled.
    void (*DeliverTransfer)(const uint8_t* bytes, int length);
    // A head data frame: its three bytes (kind and two data bytes).
    void (*DeliverHeadFrame)(const uint8_t* bytes, int length);
    // Everything sent has been acknowledged and the unit grants credit.
    void (*TransmitReady)();
    // The oldest queued message, its length byte first, into out (256 bytes); false when none.
    bool (*TakeNextMessage)(uint8_t* out);
    void (*ClearQueue)();
    // Something waits to be sent: a queued message, or the memory exchange waiting for credit.
    bool (*MessagesWaiting)();
};

// The installed table (a do-nothing one until something is installed).
const TLinkTable& LinkUp();
// Installs table (not owned, must outlive its use); nullptr goes back to the do-nothing one.
void InstallLinkTable(const TLinkTable* table);

#pragma once
// The frame format on the line and the link that speaks it, chosen once for the model under
// test: long frames with the numbered link (Birch, Cedar, Larch, and while no model is chosen),
// or head frames with the head link (Aspen). The serial data module feeds every received byte
// to the chosen receiver and the link step runs the chosen handler, so a format chosen inside a
// link step applies from the next byte.
#include <cstdint>

struct TLinkJig;

enum class FrameFormat : uint8_t { Long, Head };

struct TFrameFormat {
    FrameFormat Format;
    void (*ReceiveByte)(TLinkJig& jig, uint8_t b);
    // The status text for the link's state and retry count; nullptr for none.
    const char* (*StatusText)(TLinkJig& jig);
    // The link's own work for one step.
    void (*HandleStep)(TLinkJig& jig);
    void (*SendAcknowledge)(TLinkJig& jig);
};

extern const TFrameFormat LongFrames;
extern const TFrameFormat HeadFrames;

void SelectFrameFormat(TLinkJig& jig, FrameFormat format);

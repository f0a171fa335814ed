#pragma once
// What a link peer hands back to the simulator: messages to frame and send, messages the station
// delivered, and the link coming up or going down.
#include "sim/Bytes.h"

namespace unitsim {

class PeerEvents {
  public:
    virtual ~PeerEvents() = default;
    virtual void Send(const Bytes& message) = 0;
    virtual void Deliver(const Bytes& message) = 0;
    virtual void LinkUp() {}
    virtual void LinkDown() {}
    // One of our messages given up unacknowledged as the link went down.
    virtual void GaveUp(const Bytes& /*message*/) {}
};

} // namespace unitsim

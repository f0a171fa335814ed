#pragma once
// The link fixture with the simulated unit on the line in place of the bare fake port.
#include "LinkTestSupport.h"
#include "SimulatedUnitPort.h"
#include "sim/Options.h"

class UnitLinkFixture : public LinkFixture {
  public:
    explicit UnitLinkFixture(const unitsim::Options& options = {})
        : LinkFixture(SimulatedUnit(options)), unit(static_cast<SimulatedUnitPort&>(*stack.port)) {}

    SimulatedUnitPort& unit;
};

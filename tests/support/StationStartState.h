#pragma once
// The whole station's program-wide state back to its program-start values: the stack's and the
// panels' shared values.
#include "decoders/Rxfunc_unit.h"
#include "tests/support/StackStartState.h"

inline void RestoreStationStartState() {
    RestoreStackStartState();
    Rxfunc = TRxfuncUnit{};
}

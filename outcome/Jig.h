#pragma once
// One jig, whole but for its windows: the communication stack, the decoders with the jig's shared
// data, and the run of the unit on the jig, which hears the decoders from the moment the jig is
// made. A test makes a fresh jig for the program-start state; the station makes one per window
// (app/StationJig.h).
#include "decoders/DecoderJig.h"
#include "outcome/RunSession.h"

struct TJig : TDecoderJig {
    TJig() { InstallRunEvents(&Run); }

    TRunSession Run{*this};
};

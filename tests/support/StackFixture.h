#pragma once
// The whole communication stack over a fake port and fake clock: a fresh jig with the link, the
// message layer and the decoders (no run, no Qt), and a recorder of every call up to the windows.
#include "CommsFixture.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"

using StackFixture = CommsFixtureOf<TDecoderJig>;

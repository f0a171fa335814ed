#pragma once
// The whole communication stack over a fake port and fake clock: the serial data module, the
// link and the message layer with the program-start state of every unit restored and the
// message layer's table for the link installed, and a recorder of every call up to the windows.
#include "CommsFixture.h"
#include "StackStartState.h"
#include "data/Dat_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"

class StackFixture : public CommsFixture {
  public:
    StackFixture() : CommsFixture(RestoreStackStartState) {}
    explicit StackFixture(const PortMaker& makePort) : CommsFixture(RestoreStackStartState, makePort) {}
};

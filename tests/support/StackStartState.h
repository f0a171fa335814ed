#pragma once
// The shared data and every unit of the communication stack back to their program-start values,
// with the message layer's table for the link installed as at start-up, so that no test depends
// on the ones before it. Every fixture of the stack starts here.
#include "data/Dat_unit.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"

inline void RestoreStackStartState() {
    Dat = TDatUnit{};
    ComLvl00 = TComLvl00State{};
    ComLvl1 = TComLvl1State{};
    ComLvl2 = TComLvl2State{};
    ComRwe = TComRweState{};
    MsgInstallLinkTable();
}

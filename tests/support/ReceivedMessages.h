#pragma once
// Received messages placed in MsgRxBuffer as the link leaves them there, and dispatched: a link
// transfer (length, four header bytes, then 0, type, index word 0, count word, data) or a head
// data frame.
#include "messages/Com_lvl2.h"
#include "messages/StackJig.h"

#include <cstdint>
#include <initializer_list>

inline void DeliverMessage(TStackJig& jig, uint8_t type, std::initializer_list<uint8_t> data) {
    uint8_t* b = jig.ComLvl2.MsgRxBuffer;
    const int n = static_cast<int>(data.size());
    b[0] = static_cast<uint8_t>(10 + n);
    b[1] = 0x04;
    b[2] = 0x01;
    b[3] = 0x01;
    b[4] = 0x00;
    b[5] = 0;
    b[6] = type;
    b[7] = 0;
    b[8] = 0;
    b[9] = 0;
    b[10] = static_cast<uint8_t>(n);
    int i = 11;
    for (uint8_t d : data)
        b[i++] = d;
    MsgDispatch(jig);
}

inline void DeliverKeyReport(TStackJig& jig, int key, int state) {
    DeliverMessage(jig, 193, {static_cast<uint8_t>(key), static_cast<uint8_t>(state)});
}

inline void DeliverHeadKey(TStackJig& jig, uint8_t keyByte) {
    uint8_t* b = jig.ComLvl2.MsgRxBuffer;
    b[0] = 3;
    b[1] = 5;
    b[2] = 0;
    b[3] = keyByte;
    MsgDispatchHead(jig);
}

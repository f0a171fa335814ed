#pragma once
// One jig as the serial data module and the link see it: the state of the frames and of the
// link, the serial data module with its port and timers, and the two seams the link calls up
// through. Every function of comms/ takes its jig first. The message layer, the decoders and the
// run extend it (messages/StackJig.h, decoders/DecoderJig.h, outcome/Jig.h); a jig is made
// fresh, in its program-start state, and never copied.
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"

#include <memory>

struct TLinkJig {
    TLinkJig() = default;
    virtual ~TLinkJig() = default;
    TLinkJig(const TLinkJig&) = delete;
    TLinkJig& operator=(const TLinkJig&) = delete;

    TComLvl00State ComLvl00;
    TComLvl1State ComLvl1;
    // Made by whoever plugs in the port and the timers (the station, a test); none in programs
    // that use the frames alone.
    std::unique_ptr<TCOM_LVL0_Serial> COM_LVL0_Serial;

    // The installed seams; a do-nothing one where none is installed.
    StationUpcalls& Upcalls() const { return *upcalls; }
    TLinkTable& LinkUp() const { return *linkTable; }
    // Installs impl (not owned, must outlive its use); nullptr goes back to the do-nothing one.
    void InstallUpcalls(StationUpcalls* impl);
    void InstallLinkTable(TLinkTable* table);

    // Makes the serial data module over the given port and timers.
    void MakeSerialModule(std::unique_ptr<SerialPortComponent> port, std::unique_ptr<LinkTimer> linkEstablish,
                          std::unique_ptr<LinkTimer> retry, std::unique_ptr<LinkTimer> activity);

  private:
    StationUpcalls* upcalls = &NoUpcalls;
    TLinkTable* linkTable = &NoLinkTable;
    static StationUpcalls NoUpcalls;
    static TLinkTable NoLinkTable;
};

/*
 * Swaps a jig's upward seams and builds its serial module; neither seam pointer is ever null, so
 * callers need no check.
 */
#include "comms/LinkJig.h"

StationUpcalls TLinkJig::NoUpcalls;
TLinkTable TLinkJig::NoLinkTable;

void TLinkJig::InstallUpcalls(StationUpcalls* impl) {
    upcalls = impl ? impl : &NoUpcalls;
}

void TLinkJig::InstallLinkTable(TLinkTable* table) {
    linkTable = table ? table : &NoLinkTable;
}

void TLinkJig::MakeSerialModule(std::unique_ptr<SerialPortComponent> port,
                                std::unique_ptr<LinkTimer> linkEstablish, std::unique_ptr<LinkTimer> retry,
                                std::unique_ptr<LinkTimer> activity) {
    // Destroys the old module first: the assignment alone would construct the new one while the
    // old still held its port.
    COM_LVL0_Serial.reset();
    COM_LVL0_Serial = std::make_unique<TCOM_LVL0_Serial>(*this, std::move(port), std::move(linkEstablish),
                                                         std::move(retry), std::move(activity));
}

#include "app/PortReconnect.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "platform/VelmarApplication.h"

PortReconnect::PortReconnect(TDecoderJig& owner) : jig(owner) {
    timer.setInterval(RetryIntervalMs);
    connect(&timer, &QTimer::timeout, this, [this] { RunReportingExceptions([this] { Attempt(); }); });
}

void PortReconnect::Begin() {
    timer.start();
}

void PortReconnect::Attempt() {
    SerialPortComponent* port = jig.COM_LVL0_Serial ? jig.COM_LVL0_Serial->ApdComPort1.get() : nullptr;
    // Stopped by the operator, or opened again by Start in the meantime.
    if (!port || !port->AutoOpen()) {
        timer.stop();
        if (OnStopped) OnStopped();
        return;
    }
    if (port->IsOpen()) {
        timer.stop();
        if (OnReconnected) OnReconnected();
        return;
    }
    ++attempts;
    try {
        port->Open();
    } catch (const PortOpenError&) {
        return; // still gone, or held by another program: try again in a second, say nothing
    }
    timer.stop();
    // As Start does: the timers enabled, the port number applied, and the link reset.
    StartLink(jig, ComPortNumber(jig.Dat));
    if (OnReconnected) OnReconnected();
}

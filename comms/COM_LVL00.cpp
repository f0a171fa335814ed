/*
 * Connects the serial port and three timers to the link. A timer expiry reaches LinkTimerExpired
 * under the timer's index, and received bytes pass through the chosen format's receiver into the
 * ring, which is then drained into link steps. The free functions open, close and query the port
 * of the module that the jig holds.
 */
#include "comms/COM_LVL00.h"

#include "comms/Com_lvl1.h"
#include "comms/LinkJig.h"

TCOM_LVL0_Serial::TCOM_LVL0_Serial(TLinkJig& owner, std::unique_ptr<SerialPortComponent> port,
                                   std::unique_ptr<LinkTimer> linkEstablish, std::unique_ptr<LinkTimer> retry,
                                   std::unique_ptr<LinkTimer> activity)
    : LinkEstablishTimer(std::move(linkEstablish)), RetryTimer(std::move(retry)),
      ActivityTimer(std::move(activity)), ApdComPort1(std::move(port)), jig(owner) {
    // As the module's form has them: the link request timer at the default second and
    // enabled, the other two enabled at interval 0, so they do not run until given one.
    LinkEstablishTimer->SetInterval(1000);
    LinkEstablishTimer->SetEnabled(true);
    RetryTimer->SetInterval(0);
    RetryTimer->SetEnabled(true);
    ActivityTimer->SetInterval(0);
    ActivityTimer->SetEnabled(true);
    LinkEstablishTimer->OnTimer = [this] { LinkEstablishTimerTimer(); };
    RetryTimer->OnTimer = [this] { RetryTimerTimer(); };
    ActivityTimer->OnTimer = [this] { ActivityTimerTimer(); };
    ApdComPort1->OnTriggerAvail = [this](int count) { ApdComPort1TriggerAvail(count); };
    ApdComPort1->OnPortLost = [this](const char* what) { jig.Upcalls().SerialPortLost(what); };
}

TCOM_LVL0_Serial::~TCOM_LVL0_Serial() {
    // The callbacks capture this, so they are cleared before Close and before the members go; a
    // late event then finds no handler instead of a dying module.
    LinkEstablishTimer->OnTimer = nullptr;
    RetryTimer->OnTimer = nullptr;
    ActivityTimer->OnTimer = nullptr;
    ApdComPort1->OnTriggerAvail = nullptr;
    ApdComPort1->OnPortLost = nullptr;
    ApdComPort1->Close();
}

// The indexes match those the expiry handlers below pass to LinkTimerExpired; any other index
// gives nullptr.
LinkTimer* TCOM_LVL0_Serial::Timer(int index) const {
    switch (index) {
    case 0: return LinkEstablishTimer.get();
    case 1: return RetryTimer.get();
    case 2: return ActivityTimer.get();
    default: return nullptr;
    }
}

void TCOM_LVL0_Serial::LinkEstablishTimerTimer() {
    LinkTimerExpired(jig, 0);
}
void TCOM_LVL0_Serial::RetryTimerTimer() {
    LinkTimerExpired(jig, 1);
}
void TCOM_LVL0_Serial::ActivityTimerTimer() {
    LinkTimerExpired(jig, 2);
}

void TCOM_LVL0_Serial::ApdComPort1TriggerAvail(int count) {
    if (!ApdComPort1->IsOpen() || count <= 0) return;
    // The receiver is looked up per byte: a format chosen inside a link step applies at once.
    for (int i = 0; i < count; ++i)
        jig.ComLvl00.Format->ReceiveByte(jig, ApdComPort1->GetChar());
    // Runs once after the whole batch, so several complete frames may be waiting in the ring by
    // then.
    DrainReceivedFrames(jig);
}

bool SerialPortIsOpen(TLinkJig& jig) {
    // Also false when the jig has no module, which lets LinkStep ask without checking first.
    return jig.COM_LVL0_Serial && jig.COM_LVL0_Serial->ApdComPort1->IsOpen();
}

// The module must already exist. After a false return the timers stay enabled, but LinkStep
// returns at once while the port is closed.
bool OpenSerialPort(TLinkJig& jig, uint16_t portNumber) {
    TCOM_LVL0_Serial& module = *jig.COM_LVL0_Serial;
    module.LinkEstablishTimer->SetEnabled(true);
    module.RetryTimer->SetEnabled(true);
    module.ActivityTimer->SetEnabled(true);
    try {
        module.ApdComPort1->SetComNumber(portNumber);
        module.ApdComPort1->SetAutoOpen(true);
        module.ApdComPort1->Open();
    } catch (const PortAlreadyOpenError&) {
        jig.Upcalls().ShowWrongComPortMessage();
        return false;
    }
    return true;
}

void CloseSerialPort(TLinkJig& jig) {
    TCOM_LVL0_Serial& module = *jig.COM_LVL0_Serial;
    module.LinkEstablishTimer->SetEnabled(false);
    module.RetryTimer->SetEnabled(false);
    module.ActivityTimer->SetEnabled(false);
    module.ApdComPort1->SetAutoOpen(false);
    module.ApdComPort1->Close();
}

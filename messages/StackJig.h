#pragma once
// One jig as the communication stack sees it: the link's share (comms/LinkJig.h) and the
// message layer's, with the table through which the message layer reaches its decoders. Made,
// the jig's link already calls up into its own message layer. Every function of messages/
// takes its jig first.
#include "comms/LinkJig.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"

struct TStackJig;

// The message layer as its jig's link calls it.
class TMsgLinkTable : public TLinkTable {
  public:
    explicit TMsgLinkTable(TStackJig& owner);
    void DeliverTransfer(const uint8_t* bytes, int length) override;
    void DeliverHeadFrame(const uint8_t* bytes, int length) override;
    void TransmitReady() override;
    bool TakeNextMessage(uint8_t* out) override;
    void ClearQueue() override;
    bool MessagesWaiting() override;

  private:
    TStackJig& jig;
};

struct TStackJig : TLinkJig {
    TStackJig();

    TComLvl2State ComLvl2;
    TComRweState ComRwe;

    // The installed decoders; until some are installed every message is dropped.
    TMsgDecoders& Decoders() const { return *decoders; }
    // Installs impl (not owned, must outlive its use); nullptr installs none.
    void InstallDecoders(TMsgDecoders* impl);
    // The message layer's own table, installed as the link's when the jig was made: for one that
    // watches the link's calls and hands them on.
    TLinkTable& MessageLayer() { return messageLayer; }

  private:
    TMsgLinkTable messageLayer{*this};
    TMsgDecoders* decoders = &NoDecoders;
    static TMsgDecoders NoDecoders;
};

#pragma once
// One jig as the decoders see it: the communication stack (messages/StackJig.h), the shared data
// of the jig (selected model, key results, the settings record with its port), the decoders' test
// state, and the two seams the decoders reach out through: the paint calls of the panels and the
// events of the run. Made, the jig's message layer already dispatches to its own decoders. Every
// function of decoders/ takes its jig first.
#include "data/Dat_unit.h"
#include "decoders/PanelView.h"
#include "decoders/RunEvents.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/StackJig.h"

struct TDecoderJig;

// The decoders as their jig's message layer calls them.
class TRxDecoders : public TMsgDecoders {
  public:
    explicit TRxDecoders(TDecoderJig& owner) : jig(owner) {}
    void RxVolumeReport(const uint8_t* params) override;
    void RxIdentityReport(const uint8_t* params) override;
    void RxReadResult(const uint8_t* message) override;
    // To the key decoder of the selected model; none for the Aspen or no model.
    void RxKeyReport(const uint8_t* params) override;
    void RxAspenKeyFrame(const uint8_t* message) override;

  private:
    TDecoderJig& jig;
};

struct TDecoderJig : TStackJig {
    TDecoderJig();

    TDatUnit Dat;
    TRxfuncUnit Rxfunc;

    PanelView& Panels() const { return *panels; }
    RunEvents& Events() const { return *events; }
    // Install impl (not owned, must outlive its use); nullptr goes back to the do-nothing one.
    void InstallPanelView(PanelView* impl);
    void InstallRunEvents(RunEvents* impl);
    // The jig's own decoders, installed in its message layer when it was made.
    TMsgDecoders& RxDecoders() { return rxDecoders; }

  private:
    TRxDecoders rxDecoders{*this};
    PanelView* panels = &NoPanels;
    RunEvents* events = &NoEvents;
    static PanelView NoPanels;
    static RunEvents NoEvents;
};

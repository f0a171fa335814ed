/*
 * Ties the decoders to one jig. The message layer calls the jig's TRxDecoders, whose overrides add
 * the jig and forward to a free decoder, while key reports go through the selected model's row
 * instead.
 */
#include "decoders/DecoderJig.h"

#include "decoders/Models.h"

// Shared by the jigs: nullptr installs these, so callers need no null check.
PanelView TDecoderJig::NoPanels;
RunEvents TDecoderJig::NoEvents;

TDecoderJig::TDecoderJig() {
    InstallDecoders(&rxDecoders);
}

void TDecoderJig::InstallPanelView(PanelView* impl) {
    panels = impl ? impl : &NoPanels;
}

void TDecoderJig::InstallRunEvents(RunEvents* impl) {
    events = impl ? impl : &NoEvents;
}

void TRxDecoders::RxVolumeReport(const uint8_t* params) {
    ::RxVolumeReport(jig, params);
}
void TRxDecoders::RxIdentityReport(const uint8_t* params) {
    ::RxIdentityReport(jig, params);
}
void TRxDecoders::RxReadResult(const uint8_t* message) {
    ::RxReadResult(jig, message);
}
void TRxDecoders::RxKeyReport(const uint8_t* params) {
    // Looked up for each report, so a changed SelectedModel counts from the next one.
    const TModel* model = ModelOf(jig.Dat.SelectedModel);
    if (model && model->keyReport) model->keyReport(jig, params);
}
void TRxDecoders::RxAspenKeyFrame(const uint8_t* message) {
    ::RxAspenKeyFrame(jig, message);
}

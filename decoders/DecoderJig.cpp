#include "decoders/DecoderJig.h"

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
void TRxDecoders::RxBirchKeyReport(const uint8_t* params) {
    ::RxBirchKeyReport(jig, params);
}
void TRxDecoders::RxCedarKeyReport(const uint8_t* params) {
    ::RxCedarKeyReport(jig, params);
}
void TRxDecoders::RxLarchKeyReport(const uint8_t* params) {
    ::RxLarchKeyReport(jig, params);
}
void TRxDecoders::RxAspenKeyFrame(const uint8_t* message) {
    ::RxAspenKeyFrame(jig, message);
}

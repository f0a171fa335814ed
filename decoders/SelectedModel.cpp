#include "decoders/SelectedModel.h"

#include "comms/FrameFormat.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "messages/Com_lvl2.h"

namespace {
KeyReportRoute KeyReportsOf(int32_t model) {
    switch (model) {
    case ModelBirch: return KeyReportRoute::Birch;
    case ModelCedar: return KeyReportRoute::Cedar;
    case ModelLarch: return KeyReportRoute::Larch;
    default: return KeyReportRoute::None;
    }
}
} // namespace

void SetSelectedModel(TDecoderJig& jig, int32_t model) {
    jig.Dat.SelectedModel = model;
    SelectFrameFormat(jig, model == ModelAspen ? FrameFormat::Head : FrameFormat::Long);
    MsgRouteKeyReports(jig, KeyReportsOf(model));
}

/*
 * Stores the model even when it has no row in the table; the line then uses long frames.
 */
#include "decoders/SelectedModel.h"

#include "comms/FrameFormat.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Models.h"

void SetSelectedModel(TDecoderJig& jig, int32_t model) {
    jig.Dat.SelectedModel = model;
    const TModel* row = ModelOf(model);
    SelectFrameFormat(jig, row ? row->frames : FrameFormat::Long);
}

#pragma once
// The one writer of a jig's selected model. The model buttons of the main window and the identity
// report choose the model here, and with it the frame format on the line (the model's row of
// decoders/Models.h: head frames for the Aspen, long frames for the others, and while none is
// chosen) and the decoder of key reports (TRxDecoders takes the selected model's). Chosen inside
// a link step, the format applies from the next byte received.
#include <cstdint>

struct TDecoderJig;

void SetSelectedModel(TDecoderJig& jig, int32_t model);

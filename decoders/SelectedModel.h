#pragma once
// The one writer of a jig's selected model. The model buttons of the main window and the identity
// report choose the model here, and with it the frame format on the line (head frames for the
// Aspen, long frames for the others) and the decoder of key reports. Chosen inside a link step,
// the format applies from the next byte received.
#include <cstdint>

struct TDecoderJig;

void SetSelectedModel(TDecoderJig& jig, int32_t model);

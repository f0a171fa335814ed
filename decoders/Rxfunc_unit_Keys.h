#pragma once
// The steps every key decoder shares: storing a report in its cell and sending a text to the
// unit's display.
#include "decoders/TColor.h"

#include <cstdint>

struct TDecoderJig;

// Attribute byte of every text the panels send.
constexpr uint8_t DisplayTextAttribute = 102;

// Stores state + 1 in the key's cell. A code without a cell (40 or more) or a state without a
// colour (3 or more) is not stored; the rest of the report goes on as for an unlisted key.
void StoreKeyResult(TDecoderJig& jig, int key, int state);

void SendText(TDecoderJig& jig, uint8_t column, uint8_t row, const char* text);

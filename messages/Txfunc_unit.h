#pragma once
// Builders of every command the station sends to the unit under test. Each composes one
// message, queues it and runs the link step so that it leaves as soon as the link allows.
#include <cstdint>

struct TStackJig;

// elementCode 15 carries value as two more data bytes, high byte first; other codes do not.
void TxLcdControl(TStackJig& jig, uint8_t selector1, uint8_t selector2, uint8_t state, uint8_t elementCode,
                  uint16_t value);
void TxContrast(TStackJig& jig, uint8_t level);
void TxContrastEx(TStackJig& jig, uint8_t first, uint8_t second);
void TxControlFlags(TStackJig& jig, uint8_t flags);
void TxLeds(TStackJig& jig, uint8_t leds);
// At most 14 characters of text are sent.
void TxDisplayText(TStackJig& jig, uint8_t column, uint8_t row, uint8_t attribute, const char* text);
void TxHeadCommand(TStackJig& jig, uint8_t segments, uint8_t second);
// At most 15 characters of text are sent.
void TxMemoryWrite(TStackJig& jig, uint8_t address, const char* text);
void TxMemoryRead(TStackJig& jig, uint8_t address, uint8_t count);

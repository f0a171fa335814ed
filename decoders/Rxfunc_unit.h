#pragma once
// Decoders of the messages the unit sends, and the test state they keep: which keys have been
// seen working, the indicator colours, and the unit settings that more than one panel drives.
// Each decoder is called from the dispatch of received messages with its jig and a pointer into
// MsgRxBuffer. Plain C++ over the jig's shared data: they reach the windows through the panel
// view (decoders/PanelView.h) and the run through the run events (decoders/RunEvents.h) only.
#include "decoders/TColor.h"

#include <cstdint>

struct TDecoderJig;

// Colour of each KeyResults value: untested, pressed, released, state 2.
constexpr TColor KeyColours[4] = {clWhite, clRed, clGreen, clYellow};

// The decoders' and panels' state of one jig; the defaults are the program-start values.
struct TRxfuncUnit {
    // Stepped by the contrast keys within 0..15, set back to 7 by the identity report.
    int32_t LcdContrastLevel = 7;
    // Microphone and speaker bits sent whole with TxControlFlags; see the four operations.
    uint8_t ControlFlags = 0;
    // Major * 100 + minor of the last identity report while the Larch was selected.
    int32_t LarchVersionNumber = 0;
    // Next command of the Larch panel's Test LCD button: 0, 1 or 2.
    int32_t LcdTestStep = 0;
    // The Cedar panel's character viewer: the box ticked, the code stepped by UP and DOWN, and
    // the three hexadecimal digits stepped by keys 1, 2 and 3.
    int32_t CharSetView = 0;
    int32_t CharSetCounter = 0;
    int32_t CharCodeDigits[3] = {};
};

// The only changes of ControlFlags; each sends the new value with TxControlFlags.
void SelectFrontMicrophone(TDecoderJig& jig); // front (Cedar) or voice-operated (Larch) microphone
void SelectRearMicrophone(TDecoderJig& jig);  // rear (Cedar) or push-to-talk (Larch) microphone
void SpeakerOff(TDecoderJig& jig);
void SpeakerOn(TDecoderJig& jig);

void ResetKeyResults(TDecoderJig& jig);
// The key table changed: the run and the panels' key coverage follow it.
void KeyResultsChanged(TDecoderJig& jig);

// The colour shown for a cell of KeyResults.
TColor KeyColourOfCell(TDecoderJig& jig, int cell);

// The name of a key as the panels know it (the text echoed on the unit's display, without its
// padding), or nullptr for a code the model has no key for.
const char* LarchKeyName(int key);
const char* CedarKeyName(int key);
const char* BirchKeyName(int key);
const char* AspenKeyName(int cell);
void RxVolumeReport(TDecoderJig& jig, const uint8_t* params);
void RxIdentityReport(TDecoderJig& jig, const uint8_t* params);
void RxReadResult(TDecoderJig& jig, const uint8_t* message);
void RxBirchKeyReport(TDecoderJig& jig, const uint8_t* params);
void RxCedarKeyReport(TDecoderJig& jig, const uint8_t* params);
void RxLarchKeyReport(TDecoderJig& jig, const uint8_t* params);
void RxAspenKeyFrame(TDecoderJig& jig, const uint8_t* message);

// The Larch panel's read result back to its caption before any read: "Read Result".
void ClearLarchReadResult(TDecoderJig& jig);
// What a Larch's identity report does beyond choosing the model: the texts of its test keys on
// the unit's display, its version number kept, and the read result cleared.
void LarchIdentified(TDecoderJig& jig, int major, int minor);

// The five commands that show (f = 1) or hide (f = 0) the Larch's transmit icons.
void SendLarchIconSet(TDecoderJig& jig, uint8_t f);

/*
 * Holds the test state that the models' decoders share and the decoders of volume and read
 * results. A decoder changes KeyResults first, then KeyResultsChanged tells the run and the
 * panels, so both read the new table. Microphone and speaker changes go through one function that
 * stores the flags and sends them whole.
 */
#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Models.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "messages/Com_lvl2.h"
#include "messages/Txfunc_unit.h"

#include <cstdio>
#include <string_view>

namespace {
constexpr int KeyStates = 3;
constexpr int VolumeKnobCell = 26;
constexpr int ReadResultMaxBytes = 16;

// Storing the value matters: the next operation builds on it to keep the bits it does not change.
void SetControlFlags(TDecoderJig& jig, uint8_t flags) {
    jig.Rxfunc.ControlFlags = flags;
    TxControlFlags(jig, flags);
}
} // namespace

void SelectFrontMicrophone(TDecoderJig& jig) {
    // The mask keeps bits 0, 1 and 4, then bits 2 and 3 are set: 0x10 becomes 0x1C, so a speaker
    // that is off stays off.
    SetControlFlags(jig, static_cast<uint8_t>((jig.Rxfunc.ControlFlags & 0x13) | 0x0C));
}
void SelectRearMicrophone(TDecoderJig& jig) {
    SetControlFlags(jig, static_cast<uint8_t>(jig.Rxfunc.ControlFlags & 0x13));
}
void SpeakerOff(TDecoderJig& jig) {
    SetControlFlags(jig, static_cast<uint8_t>(jig.Rxfunc.ControlFlags | 0x10));
}
void SpeakerOn(TDecoderJig& jig) {
    // Clears bit 4 and keeps the microphone bits: 0x1C becomes 0x0C.
    SetControlFlags(jig, static_cast<uint8_t>(jig.Rxfunc.ControlFlags & 0x0F));
}

void StoreKeyResult(TDecoderJig& jig, int key, int state) {
    // Key and state come from the unit's message, so both are checked before they index the table.
    if (key < 0 || key >= KeyResultCells || state < 0 || state >= KeyStates) return;
    // Stored one higher because 0 means untested: pressed (0) becomes 1, released (1) becomes 2.
    jig.Dat.KeyResults[key] = state + 1;
    KeyResultsChanged(jig);
}

TColor KeyColourOfCell(TDecoderJig& jig, int cell) {
    if (cell < 0 || cell >= KeyResultCells) return KeyColours[0];
    const int value = jig.Dat.KeyResults[cell];
    if (value < 0 || value > KeyStates) return KeyColours[0];
    return KeyColours[value];
}

void SendText(TDecoderJig& jig, uint8_t column, uint8_t row, const char* text) {
    TxDisplayText(jig, column, row, DisplayTextAttribute, text);
}

void KeyResultsChanged(TDecoderJig& jig) {
    jig.Events().KeyResultsChanged();
    jig.Panels().KeyCoverageChanged();
}

void ResetKeyResults(TDecoderJig& jig) {
    for (int& cell : jig.Dat.KeyResults)
        cell = 0;
    KeyResultsChanged(jig);
    // The drawings show the table at once: no key stays green over a cleared cell.
    for (const TModel& model : Models())
        jig.Panels().RepaintKeys(model.code);
}

void RxVolumeReport(TDecoderJig& jig, const uint8_t* params) {
    const int volume = params[0];
    jig.Dat.KeyResults[VolumeKnobCell] = 2;
    KeyResultsChanged(jig);
    jig.Panels().PaintLarchVolumeKnob(clGreen);
    // Room for three digits and the terminator, enough for the largest byte, 255.
    char caption[4];
    const int digits = std::snprintf(caption, sizeof caption, "%d", volume);
    jig.Panels().ShowLarchVolume(std::string_view(caption, static_cast<size_t>(digits)));
    char text[16];
    std::snprintf(text, sizeof text, "Volume %3d", volume);
    SendText(jig, 1, 1, text);
}

void ClearLarchReadResult(TDecoderJig& jig) {
    jig.Panels().ShowLarchReadResult("Read Result");
}

void RxReadResult(TDecoderJig& jig, const uint8_t* message) {
    if (jig.Dat.SelectedModel != ModelLarch) return;
    // The length byte is capped: 20 is read as 16, and a zero byte ends the text sooner.
    int count = message[4];
    if (count > ReadResultMaxBytes) count = ReadResultMaxBytes;
    const uint8_t* data = message + 5;
    int length = 0;
    while (length < count && data[length] != 0)
        ++length;
    // Views the message's own bytes without copying them, so a receiver that keeps the text must
    // copy it.
    const std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    jig.Panels().ShowLarchReadResult(text);
    jig.Events().MemoryReadBack(text);
}

#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Txfunc_unit.h"
#include "decoders/PanelView.h"
#include "decoders/Rxfunc_unit_Keys.h"

#include <cstdio>
#include <string_view>

TRxfuncUnit Rxfunc;

namespace {
constexpr int KeyStates = 3;
constexpr int VolumeKnobCell = 26;
constexpr int ReadResultMaxBytes = 16;

void SetControlFlags(uint8_t flags) {
    Rxfunc.ControlFlags = flags;
    TxControlFlags(flags);
}

constexpr TMsgDecoders Decoders = {RxVolumeReport,   RxIdentityReport, RxReadResult,   RxBirchKeyReport,
                                   RxCedarKeyReport, RxLarchKeyReport, RxAspenKeyFrame};
} // namespace

void InstallRxDecoders() {
    MsgInstallDecoders(&Decoders);
}

void SelectFrontMicrophone() {
    SetControlFlags(static_cast<uint8_t>((Rxfunc.ControlFlags & 0x13) | 0x0C));
}
void SelectRearMicrophone() {
    SetControlFlags(static_cast<uint8_t>(Rxfunc.ControlFlags & 0x13));
}
void SpeakerOff() {
    SetControlFlags(static_cast<uint8_t>(Rxfunc.ControlFlags | 0x10));
}
void SpeakerOn() {
    SetControlFlags(static_cast<uint8_t>(Rxfunc.ControlFlags & 0x0F));
}

void StoreKeyResult(int key, int state) {
    if (key < 0 || key >= KeyResultCells || state < 0 || state >= KeyStates) return;
    Dat.KeyResults[key] = state + 1;
    Panels().KeyResultsChanged();
}

TColor KeyColourOfCell(int cell) {
    if (cell < 0 || cell >= KeyResultCells) return KeyColours[0];
    const int value = Dat.KeyResults[cell];
    if (value < 0 || value > KeyStates) return KeyColours[0];
    return KeyColours[value];
}

void SendText(uint8_t column, uint8_t row, const char* text) {
    TxDisplayText(column, row, DisplayTextAttribute, text);
}

void ResetKeyResults() {
    for (int& cell : Dat.KeyResults)
        cell = 0;
    Panels().KeyResultsChanged();
    // The drawings show the table at once: no key stays green over a cleared cell.
    for (int32_t model : {ModelAspen, ModelBirch, ModelCedar, ModelLarch})
        Panels().RepaintKeys(model);
}

void RxVolumeReport(const uint8_t* params) {
    const int volume = params[0];
    Dat.KeyResults[VolumeKnobCell] = 2;
    Panels().KeyResultsChanged();
    Panels().SetShapeColour(ModelLarch, "Shape25", clGreen);
    char caption[4];
    const int digits = std::snprintf(caption, sizeof caption, "%d", volume);
    Panels().SetCaption(ModelLarch, "TLarch_Lbl_Volume",
                        std::string_view(caption, static_cast<size_t>(digits)));
    char text[16];
    std::snprintf(text, sizeof text, "Volume %3d", volume);
    SendText(1, 1, text);
}

void RxReadResult(const uint8_t* message) {
    if (Dat.SelectedModel != ModelLarch) return;
    int count = message[4];
    if (count > ReadResultMaxBytes) count = ReadResultMaxBytes;
    const uint8_t* data = message + 5;
    int length = 0;
    while (length < count && data[length] != 0)
        ++length;
    const std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    Panels().SetCaption(ModelLarch, "TLarch_Label_ReadResult", text);
    Panels().MemoryReadBack(text);
}

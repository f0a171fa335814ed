#pragma once
// Decoders of the messages the unit sends, and the key results they keep. Each is called from
// the dispatch of received messages with a pointer into MsgRxBuffer.
#include <cstdint>

void ResetKeyResults();
void RxVolumeReport(const uint8_t* params);
void RxIdentityReport(const uint8_t* params);
void RxReadResult(const uint8_t* message);
void RxBirchKeyReport(const uint8_t* params);
void RxCedarKeyReport(const uint8_t* params);
void RxLarchKeyReport(const uint8_t* params);
void RxAspenKeyFrame(const uint8_t* message);

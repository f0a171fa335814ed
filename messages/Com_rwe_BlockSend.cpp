// The block sender: an image goes to the unit as a header (type 112 with the block count and
// the header word), the numbered 128-byte data blocks and an end message, one message for each
// acknowledgement that frees the link.
#include "comms/StationUpcalls.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "messages/StackJig.h"

#include <cstdint>
#include <cstring>

namespace {

const uint8_t BlockHeaderTemplate[] = {10, 0x00, 0x70, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0};
const uint8_t DataBlockTemplate[] = {6 + BlockSize, 0x00, 0x70, 0, 0, 0x00, 0x80};
const uint8_t EndOfBlocksMessage[] = {6, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00};

uint8_t High(int value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}
uint8_t Low(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// Queues the sender's next message; a refused one stops the sender, as the unit would otherwise
// receive an image with a block missing.
void QueueOrStop(TStackJig& jig, const uint8_t* message) {
    TComRweState& R = jig.ComRwe;
    if (MsgQueuePut(jig, message)) return;
    R.BlockSendActive = 0;
    ++R.StoppedByFullQueue;
    jig.Upcalls().MessageLost(BlockSendRefusedText);
}
} // namespace

bool BlockSendStart(TStackJig& jig, const uint8_t* source, int blocks, uint16_t headerWord) {
    TComRweState& R = jig.ComRwe;
    if (blocks < 1 || blocks > BlockSendSourceBlocks) return false;
    std::memcpy(R.BlockSendSource, source, static_cast<size_t>(blocks) * BlockSize);
    R.HeaderWord = headerWord;
    R.StepsLeft = blocks + 2;
    R.MessageIndex = 1;
    R.BlockNumber = 0;
    R.BlockSendActive = 1;
    return true;
}

void BlockSendStep(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    --R.StepsLeft;
    if (R.MessageIndex == 1) {
        R.BlockNumber = 0;
        uint8_t header[sizeof BlockHeaderTemplate];
        std::memcpy(header, BlockHeaderTemplate, sizeof header);
        header[7] = High(R.StepsLeft - 1);
        header[8] = Low(R.StepsLeft - 1);
        header[9] = High(R.HeaderWord);
        header[10] = Low(R.HeaderWord);
        QueueOrStop(jig, header);
        R.MessageIndex = 2;
    } else if (R.MessageIndex > 1 && R.StepsLeft > 0) {
        const int64_t offset = static_cast<int64_t>(R.MessageIndex - 2) * BlockSize;
        if (offset + BlockSize > BlockSendSourceSize) {
            // More steps than the source holds blocks: stop rather than read past it.
            ++R.BlocksBeyondSource;
            R.BlockSendActive = 0;
            RweStep(jig);
            return;
        }
        ++R.BlockNumber;
        uint8_t block[sizeof DataBlockTemplate + BlockSize];
        std::memcpy(block, DataBlockTemplate, sizeof DataBlockTemplate);
        block[3] = High(R.BlockNumber);
        block[4] = Low(R.BlockNumber);
        std::memcpy(block + sizeof DataBlockTemplate, R.BlockSendSource + offset, BlockSize);
        QueueOrStop(jig, block);
        ++R.MessageIndex;
    } else if (R.MessageIndex > 0 && R.StepsLeft == 0) {
        R.MessageIndex = 0;
        QueueOrStop(jig, EndOfBlocksMessage);
    } else {
        R.BlockSendActive = 0;
        RweStep(jig);
    }
}

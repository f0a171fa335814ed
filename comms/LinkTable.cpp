/*
 * Keeps the link's current table of upward calls, falling back to stubs that report an empty
 * queue.
 */
#include "comms/LinkTable.h"

namespace {
void DeliverNothing(const uint8_t*, int) {}
void Nothing() {}
bool NoMessage(uint8_t*) {
    return false;
}

bool NothingWaiting() {
    return false;
}

// Positional: the order must match TLinkTable's members.
constexpr TLinkTable NothingInstalled = {DeliverNothing, DeliverNothing, Nothing,
                                         NoMessage,      Nothing,        NothingWaiting};
// Never null, so LinkUp() can dereference it.
const TLinkTable* installed = &NothingInstalled;
} // namespace

const TLinkTable& LinkUp() {
    return *installed;
}

void InstallLinkTable(const TLinkTable* table) {
    installed = table ? table : &NothingInstalled;
}

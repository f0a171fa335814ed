/*
 * Restarts a link timer's period from zero, and tests byte runs for equality only, not order.
 */
#include "comms/Com_util.h"

#include "comms/COM_LVL00.h"
#include "comms/LinkJig.h"

void RestartLinkTimer(TLinkJig& jig, int index, uint32_t intervalMs) {
    // Null in a jig that uses the frames alone.
    if (!jig.COM_LVL0_Serial) return;
    LinkTimer* timer = jig.COM_LVL0_Serial->Timer(index);
    if (!timer) return;
    timer->SetEnabled(false);
    timer->SetInterval(intervalMs);
    timer->SetEnabled(true);
}

int CompareBytes(const uint8_t* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return 1;
    return 0;
}

#include "comms/Com_lvl1.h"

void LinkStep() {}
void FullLinkReset() {}
void LinkTimerExpired(int) {}

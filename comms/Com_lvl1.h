#pragma once
// The data link with the unit under test.
// (Placeholder until the link lands: these are the operations the rest of the stack calls.)

// Drives the link once: run for every received frame, every timer expiry, and after a message
// has been queued.
void LinkStep();
// Returns the whole link to its starting point and begins to establish it anew.
void FullLinkReset();
// The handler of link timer 0, 1 or 2: sets its expiry flag, runs LinkStep, clears the flag.
void LinkTimerExpired(int index);

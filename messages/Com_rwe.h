#pragma once
// The memory read exchange. (Contract; the implementation comes with the link.)

void RweStartRead(int address, int length);
void RweStep();
void RweAbort();

/*
 * Sets every cell of the key result table to zero; the message handlers here accept their pointer
 * and do nothing.
 */
#include "panels/Rxfunc_unit.h"

#include "app/Dat_unit.h"

void ResetKeyResults() {
    for (int& cell : Dat.KeyResults) cell = 0;
}
void RxVolumeReport(const uint8_t*) {}
void RxIdentityReport(const uint8_t*) {}
void RxReadResult(const uint8_t*) {}
void RxBirchKeyReport(const uint8_t*) {}
void RxCedarKeyReport(const uint8_t*) {}
void RxLarchKeyReport(const uint8_t*) {}
void RxAspenKeyFrame(const uint8_t*) {}

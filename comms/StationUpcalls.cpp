/*
 * Routes upcalls to one replaceable receiver.
 */
#include "comms/StationUpcalls.h"

namespace {
StationUpcalls nothingInstalled;
StationUpcalls* installed = &nothingInstalled;
} // namespace

StationUpcalls& Upcalls() { return *installed; }

// Only the address is kept, so uninstall impl before destroying it.
void InstallUpcalls(StationUpcalls* impl) { installed = impl ? impl : &nothingInstalled; }

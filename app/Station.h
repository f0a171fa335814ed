#pragma once
// Start-up and shutdown of the station.

class TBench;
class TStationJig;

// Makes the station's first jig with its windows in start-up order (app/StationJig.h).
TStationJig& CreateStation();
// The bench CreateStation made, nullptr before and after.
TBench* StationBench();
// Destroys what CreateStation made (the Aspen panel too) and forgets the records connection.
void DestroyStation();

// The whole run of the station in the application object that exists: refuses a second copy,
// creates the station, runs the message loop, and reports an exception that escapes either.
// Returns the exit code, 0 on every path.
int RunStation();

extern const char* const AlreadyRunningMessage;
// Follows the lock's own message when the lock's place cannot be used.
extern const char* const LockUnusableNote;

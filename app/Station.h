#pragma once
// Start-up and shutdown of the station.

// Creates the long-lived objects in start-up order through their global pointers: the serial
// data module, the main window (which loads the settings), the hidden serial monitor, and the
// Birch, Cedar and Larch panels, visible and maximised. Installs the seams between the layers.
void CreateStation();
// Destroys what CreateStation made (and the Aspen panel) and clears the global pointers.
void DestroyStation();

// The whole run of the station in the application object that exists: refuses a second copy,
// creates the station, runs the message loop, and reports an exception that escapes either.
// Returns the exit code, 0 on every path.
int RunStation();

extern const char* const AlreadyRunningMessage;
// Follows the lock's own message when the lock's place cannot be used.
extern const char* const LockUnusableNote;

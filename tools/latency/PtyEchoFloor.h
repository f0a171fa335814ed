#pragma once
// The floor under every echo time: a plain echo over a pty, measured the way the station is.
// A child process reads the pty's slave and answers each report of reportBytes with echoBytes;
// this thread writes the report to the master, stamps after the write, and stamps again when the
// first byte of the answer has been read. What is left is the kernel's hand-over both ways and
// the wake-up of a process that waits in poll(): no program answers faster over a pty.
#include <vector>

// The times in milliseconds, one a report, the reports at least paceMs apart; empty when the pty
// or the child could not be made.
std::vector<double> MeasurePtyEchoFloor(int samples, int reportBytes, int echoBytes, int paceMs);

#pragma once
// The floor under every echo time: a plain echo over a pty, measured the way the station is.
// A child process reads the pty's slave and answers each report of reportBytes with echoBytes;
// this thread writes the report to the master, stamps after the write, and stamps again when the
// first byte of the answer has been read. What is left is the kernel's hand-over both ways and
// the wake-up of a process that waits in poll(): no program answers faster over a pty. Samples
// are taken one at a time, between the station's key reports, so that floor and station see the
// same load on the machine.
#include <sys/types.h>

#include <vector>

class PtyEchoFloor {
  public:
    PtyEchoFloor(int reportBytes, int echoBytes);
    ~PtyEchoFloor();
    PtyEchoFloor(const PtyEchoFloor&) = delete;
    PtyEchoFloor& operator=(const PtyEchoFloor&) = delete;

    bool Started() const { return child > 0; }
    // One report and its echo; false when the echo did not come. A sample whose write lost the
    // processor is left out, as the station's are.
    bool Sample();
    // The times in milliseconds so far.
    const std::vector<double>& Times() const { return times; }

  private:
    int reportBytes, echoBytes;
    int master = -1;
    pid_t child = -1;
    std::vector<double> times;
};

#pragma once
// This program started again as the station (StationChild.h) in a working directory, with its
// standard input and output on pipes. Ending its input ends the station.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

class ChildStation {
  public:
    ChildStation() = default;
    ~ChildStation();
    ChildStation(const ChildStation&) = delete;
    ChildStation& operator=(const ChildStation&) = delete;

    // Starts /proc/self/exe --station <platform> in workDir, on the X display given for xcb;
    // the time just before the fork is StartedAt().
    bool Start(const std::string& workDir, const std::string& platform = "offscreen",
               const std::string& display = {});
    long long StartedAtNs() const { return startedAt; }
    pid_t Pid() const { return pid; }

    // The next line of its output, without the newline, or nothing after timeout.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    // Closes its input, waits up to grace for it to end, then kills it; always reaps it.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

  private:
    pid_t pid = -1;
    int inFd = -1;
    int outFd = -1;
    long long startedAt = 0;
    std::string partial;
};

long long MonotonicNowNs();

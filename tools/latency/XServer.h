#pragma once
// A private X server for the measurement: Xvfb on a display number it picks itself, started when
// the program finds Xvfb on the PATH and stopped (and reaped) at the end of scope.
#include <sys/types.h>

#include <string>

class XServer {
  public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The Xvfb on the PATH, or empty.
    static std::string FindXvfb();

    // Starts it and waits for it to name its display; false (with Error()) when it does not.
    bool Start();
    void Stop();

    // ":N", for DISPLAY.
    const std::string& Display() const { return display; }
    const std::string& Error() const { return error; }

  private:
    pid_t pid = -1;
    std::string display;
    std::string error;
};

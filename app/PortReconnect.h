#pragma once
// A cable that comes back: when the open port's device has vanished (a USB adapter pulled out),
// the station tries to open the same port again every second, quietly, and once it opens resets
// the link as Start does. The operator's Stop (auto-open off) ends the attempts, and so does a
// Start that opened the port first. The port component decides what "the same port" is: only
// the name it was opened by, never another device.
#include <QObject>
#include <QTimer>

#include <functional>

struct TDecoderJig;

class PortReconnect : public QObject {
  public:
    static constexpr int RetryIntervalMs = 1000;

    // Opens the port of jig again.
    explicit PortReconnect(TDecoderJig& owner);

    // The port has been lost: begin trying to open it again.
    void Begin();
    bool Trying() const { return timer.isActive(); }
    // Attempts to open the port since the station started.
    int Attempts() const { return attempts; }

    // Run after the port has opened again and the link has been reset (here, or by Start).
    std::function<void()> OnReconnected;
    // Run when the operator's Stop ended the attempts.
    std::function<void()> OnStopped;

  private:
    void Attempt();

    TDecoderJig& jig;
    QTimer timer;
    int attempts = 0;
};

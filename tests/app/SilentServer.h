#pragma once
// A stand-in for a database server that has gone quiet, for the tests of the records' way to the
// line's server.
#include <atomic>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on a free loopback port that takes one connection and keeps it without a word until
// released (or for at most half a minute, so that a station that waits on it still ends).
class SilentServer {
  public:
    SilentServer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 4) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        holder = std::thread([this] { Hold(); });
    }
    ~SilentServer() {
        released = true;
        if (holder.joinable()) holder.join();
        if (listener >= 0) close(listener);
    }
    int Port() const { return port; }
    bool Connected() const { return connected; }
    void Release() { released = true; }
    // The client was still there, waiting, when the test released it.
    bool HeldUntilReleased() {
        if (holder.joinable()) holder.join();
        return heldUntilReleased;
    }

  private:
    void Hold() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int client = -1;
        while (client < 0 && !released && std::chrono::steady_clock::now() < giveUp) {
            pollfd waiting{listener, POLLIN, 0};
            if (poll(&waiting, 1, 20) == 1) client = accept(listener, nullptr, nullptr);
        }
        if (client < 0) return;
        connected = true;
        bool clientLeft = false;
        while (!released && !clientLeft && std::chrono::steady_clock::now() < giveUp) {
            pollfd talk{client, POLLIN, 0};
            char byte[256];
            // The client's start-up packet is read and never answered; end of file: it gave up.
            if (poll(&talk, 1, 20) == 1 && read(client, byte, sizeof byte) <= 0) clientLeft = true;
        }
        heldUntilReleased = released && !clientLeft;
        close(client);
    }

    int listener = -1;
    int port = 0;
    std::thread holder;
    std::atomic<bool> released{false};
    std::atomic<bool> connected{false};
    bool heldUntilReleased = false;
};

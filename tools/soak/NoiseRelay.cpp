/*
 * Relays bytes between two ptys on one thread and adds random bytes in the direction of the
 * station. The constructor has both ends open and raw before it starts the thread, and the
 * destructor joins the thread before closing the descriptors. Callers steer and read the running
 * loop through atomics alone.
 */
#include "NoiseRelay.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {
void MakeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

// Writes all of n bytes unless the relay is stopping; false when the far end is gone.
bool WriteAll(int fd, const uint8_t* bytes, ssize_t n, const std::atomic<bool>& stop) {
    while (n > 0 && !stop) {
        const ssize_t w = ::write(fd, bytes, static_cast<size_t>(n));
        if (w > 0) {
            bytes += w;
            n -= w;
        } else if (w < 0 && errno == EAGAIN) {
            // A full pty is waited on for at most 10 ms at a time, so a set stop flag is noticed
            // even when nobody reads.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

NoiseRelay::NoiseRelay(const std::string& simulatorDevice) {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    MakeRaw(slave);
    slaveKeeper = slave;
    stationSlave = name;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    simulator = ::open(simulatorDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (simulator < 0) throw std::runtime_error("cannot open " + simulatorDevice);
    MakeRaw(simulator);
    thread = std::thread([this] { Run(); });
}

NoiseRelay::~NoiseRelay() {
    stop = true;
    if (thread.joinable()) thread.join();
    for (int fd : {master, slaveKeeper, simulator})
        if (fd >= 0) ::close(fd);
}

void NoiseRelay::Run() {
    std::mt19937 random(12345);
    uint8_t buffer[4096];
    while (!stop) {
        pollfd p[2] = {{master, POLLIN, 0}, {simulator, POLLIN, 0}};
        const bool noisy = noise;
        // Asked for only under noise: a pty with room is writable at once, so an idle relay would
        // otherwise spin.
        if (noisy) p[0].events |= POLLOUT;
        if (::poll(p, 2, 20) <= 0) continue;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) WriteAll(simulator, buffer, n, stop);
        }
        if (p[1].revents & POLLIN) {
            const ssize_t n = ::read(simulator, buffer, sizeof buffer);
            if (n > 0) WriteAll(master, buffer, n, stop);
        }
        if (noisy && (p[0].revents & POLLOUT)) {
            for (auto& b : buffer)
                b = static_cast<uint8_t>(random());
            // The pty may take only part of the buffer. The rest is dropped and just the accepted
            // part counted: 1000 bytes taken of 4096 add 1000.
            const ssize_t w = ::write(master, buffer, sizeof buffer);
            if (w > 0) noiseBytes += static_cast<uint64_t>(w);
        }
    }
}

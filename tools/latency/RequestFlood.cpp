#include "RequestFlood.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {
// A link request with the parameters 14 and 1, as a unit sends it to set up the link.
constexpr uint8_t LinkRequestFrame[] = {0x16, 0x10, 0x02, 0x01, 0x0E, 0x01, 0x01, 0x10, 0x03, 0x8A, 0x09};
} // namespace

bool FloodWithoutReading(pid_t station, int master, int seconds, FloodFigures& out) {
    if (!ReadProcFigures(station, out.before)) return false;
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t offset = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = write(master, LinkRequestFrame + offset, sizeof LinkRequestFrame - offset);
        if (n > 0) {
            offset += static_cast<size_t>(n);
            if (offset == sizeof LinkRequestFrame) {
                offset = 0;
                ++out.requestsWritten;
            }
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) break;
        // The station is not reading (or has closed the port for a moment): wait for room.
        pollfd p{master, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    fcntl(master, F_SETFL, flags);
    return ReadProcFigures(station, out.after);
}

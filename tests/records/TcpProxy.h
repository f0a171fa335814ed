#pragma once
// A TCP forwarder of the test's own, on a free loopback port, to a Unix socket (the test's
// PostgreSQL server): it forwards both ways until a client sends the text it is armed with; then
// that connection is frozen (nothing more is forwarded either way, and the socket stays open, so
// the client's host still acknowledges every segment: a frozen backend, a proxy that stopped
// forwarding) or closed. It triggers once; later connections are forwarded. Stopped by its
// destructor, which closes every socket.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TcpProxy {
  public:
    enum class Then { Freeze, Close };

    explicit TcpProxy(const QString& unixSocket) : target(QFile::encodeName(unixSocket)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(wake) != 0)
            return;
        port = ntohs(address.sin_port);
        loop = std::thread([this] { Loop(); });
    }
    ~TcpProxy() {
        stop = true;
        if (loop.joinable()) {
            const char byte = 0;
            (void)!::write(wake[1], &byte, 1);
            loop.join();
        }
        for (const Pair& pair : pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        for (const int fd : {listener, wake[0], wake[1]})
            if (fd >= 0) ::close(fd);
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    // 0 when the proxy could not listen.
    int Port() const { return port; }
    void Arm(const QByteArray& text, Then then) {
        std::lock_guard<std::mutex> lock(mutex);
        trigger = text;
        action = then;
    }
    bool Triggered() const { return triggered; }

  private:
    struct Pair {
        int client;
        int server;
        bool frozen = false;
    };

    static bool WriteAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
            if (n <= 0) return false;
            data += n;
            size -= n;
        }
        return true;
    }

    void Accept() {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy_n(target.constData(), std::min<size_t>(target.size(), sizeof address.sun_path - 1),
                    address.sun_path);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        pairs.push_back({client, server});
    }

    // Forwards what from has to to; false when the pair is done with (closed or cut).
    bool Forward(Pair& pair, bool fromClient) {
        const ssize_t n = ::read(fromClient ? pair.client : pair.server, buffer, sizeof buffer);
        if (n <= 0) return false;
        if (fromClient) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!trigger.isEmpty() && QByteArray::fromRawData(buffer, n).contains(trigger)) {
                trigger.clear();
                triggered = true;
                if (action == Then::Close) return false;
                pair.frozen = true;
                return true;
            }
        }
        return WriteAll(fromClient ? pair.server : pair.client, buffer, n);
    }

    void Loop() {
        while (!stop) {
            std::vector<pollfd> fds = {{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            std::vector<size_t> of;
            for (size_t i = 0; i < pairs.size(); ++i)
                if (!pairs[i].frozen) {
                    fds.push_back({pairs[i].client, POLLIN, 0});
                    fds.push_back({pairs[i].server, POLLIN, 0});
                    of.push_back(i);
                }
            if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
            if (fds[1].revents & POLLIN) Accept();
            std::vector<size_t> done;
            for (size_t k = 0; k < of.size(); ++k) {
                Pair& pair = pairs[of[k]];
                const short fromClient = fds[2 + 2 * k].revents;
                const short fromServer = fds[3 + 2 * k].revents;
                if ((fromClient && !Forward(pair, true)) ||
                    (!pair.frozen && fromServer && !Forward(pair, false)))
                    done.push_back(of[k]);
            }
            for (auto i = done.rbegin(); i != done.rend(); ++i) {
                ::close(pairs[*i].client);
                ::close(pairs[*i].server);
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*i));
            }
        }
    }

    QByteArray target;
    int listener = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    std::thread loop;
    std::atomic<bool> stop{false};
    std::atomic<bool> triggered{false};
    std::mutex mutex;
    QByteArray trigger;
    Then action = Then::Freeze;
    std::vector<Pair> pairs; // the loop's own
    char buffer[65536];
};

/*
 * Hands one encoded request to a running instance over a Unix stream socket and reports how far it
 * got. The path is built from the runtime directory and the display; a send then connects, writes
 * a length and the body, and waits for one acknowledging byte. The result keeps "not taken" apart
 * from "taken but not answered", because only the first lets the caller go on to start the
 * application. Nothing is kept between calls: a send opens its own descriptor and closes it.
 */
#include "LaunchSocket.h"

#include "Platform/Foundation/RuntimeDirectory.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace LaunchSocket {

// With no runtime directory the empty path goes on to connectTo, which refuses it, so the send
// ends as notSent. Directory "/d" and tag "t" give "/d/zurivedizoduvu-t.socket".
std::string defaultPath() {
    const std::optional<std::string> dir = RuntimeDirectory::path();
    if (!dir)
        return {};
    // One instance per display: a request made in one graphical session is carried out on its screen.
    const std::string display = RuntimeDirectory::displayTag();
    return *dir + (display.empty() ? "/zurivedizoduvu.socket" : "/zurivedizoduvu-" + display + ".socket");
}

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // A stream socket may take only part of the buffer, hence the loop. MSG_NOSIGNAL makes a
        // closed peer an error return; without it SIGPIPE would end the launcher before it could
        // start the application.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int connectTo(const std::string& socketPath) {
    sockaddr_un addr{};
    // The strict bound keeps one byte for the terminating zero that addr{} has already put there.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Delivery send(const std::string& socketPath, std::string_view body, int timeoutMs, int waitForListenerMs) {
    int fd = -1;
    // The first attempt comes before any wait, so a limit of 0 means exactly one try. A limit of
    // 50 gives tries at 0, 20, 40 and 60 ms before giving up.
    for (int waited = 0; (fd = connectTo(socketPath)) < 0; waited += 20) {
        if (waited >= waitForListenerMs)
            return Delivery::notSent;
        ::usleep(20 * 1000);
    }
    Delivery outcome = Delivery::notSent;
    // Shifting fixes the byte order whatever the host's: a body of 300 bytes gives 0, 0, 1, 44.
    const auto size = static_cast<std::uint32_t>(body.size());
    const char header[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                            static_cast<char>(size >> 8), static_cast<char>(size)};
    // A message cut short is dropped by the instance, so only a whole one can have been taken.
    if (writeAll(fd, header, 4) && writeAll(fd, body.data(), body.size())) {
        pollfd p{fd, POLLIN, 0};
        char ack = 0;
        // A timeout, an interrupted poll, a closed connection and a byte other than 1 all count as
        // unanswered, since the whole message has gone out by now.
        const bool answered = ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &ack, 1, 0) == 1 && ack == 1;
        outcome = answered ? Delivery::delivered : Delivery::unanswered;
    }
    ::close(fd);
    return outcome;
}

std::optional<int> exitStatusAfter(Delivery delivery) {
    switch (delivery) {
    case Delivery::delivered:
        return 0;
    case Delivery::unanswered:
        std::fprintf(stderr, "zurivedizoduvu: the running instance took the request but did not answer; it "
                             "may still carry it out\n");
        return 1;
    case Delivery::notSent:
        break;
    }
    return std::nullopt;
}

} // namespace LaunchSocket

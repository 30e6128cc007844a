/*
 * Forwards bytes between TCP clients and a Unix socket server on one background thread, and
 * interferes when a chosen message passes. start() opens the listener and starts loop(), which
 * polls all descriptors, hands readable ones to pass() and accepts new clients. The test's thread
 * steers it only through atomics and the mutex-guarded marker, so pairs_ needs no lock: the loop
 * alone touches it until the destructor has joined the thread. Messages are recognised by
 * searching the bytes of a single read.
 */
#include "tcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// The server's CommandComplete messages of COMMIT, BEGIN and an UPDATE of one row.
const std::string kCommitDone("C\0\0\0\x0b" "COMMIT\0", 12);
// The length is given because the text holds NUL bytes: 5 for the type and length field, 6 for
// "BEGIN" and its NUL. The length field itself says 10, as it leaves out the type byte.
const std::string kBeginDone("C\0\0\0\x0a" "BEGIN\0", 11);

int connectUnix(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array keeps the last zero of the cleared address as
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Counts a match down: true when this one is the chosen one.
bool chosen(std::atomic<int>& countdown, const std::string& data, const std::string& pattern) {
    if (data.find(pattern) == std::string::npos) return false;
    // With a countdown of 2, the first match lowers it to 1 and returns false, the second lowers
    // it to 0 and returns true, and later ones find 0 and return false. A failed exchange reloads
    // `left`, so a value set meanwhile by the test is respected.
    int left = countdown.load();
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

}  // namespace

bool TcpProxy::start(const std::string& upstream) {
    upstream_ = upstream;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is left 0, so the system picks a free one; getsockname() then reads
    // it back for port().
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(wake_) != 0) {
        return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { loop(); });
    return true;
}

TcpProxy::~TcpProxy() {
    stop_ = true;
    // The byte ends a poll() in progress at once. stop_ is set before it, so the woken loop sees
    // it.
    if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
    }
    // Joined before anything is closed, because the loop still uses these descriptors and pairs_.
    if (thread_.joinable()) thread_.join();
    for (Pair& pair : pairs_) {
        close(pair.client);
        close(pair.server);
    }
    if (listener_ >= 0) close(listener_);
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
}

bool TcpProxy::pass(Pair& pair, bool fromServer) {
    char buffer[65536];
    const int from = fromServer ? pair.server : pair.client, to = fromServer ? pair.client : pair.server;
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string data(buffer, static_cast<std::size_t>(n));
    if (!fromServer) {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        if (!holdMarker_.empty() && data.find(holdMarker_) != std::string::npos) {
            // Cleared so that only one request is held; a later one with the same marker passes.
            holdMarker_.clear();
            pair.held = data;
            pair.frozen = true;
            ++held_;
            return true;
        }
    }
    // A cut drops the whole read, and the caller then closes both sides. Cuts are tested before
    // freezes, so a BEGIN answer chosen for a cut does not count towards freezeAtBegin().
    if (fromServer && (chosen(cutCountdown_, data, kCommitDone) || chosen(cutBeginCountdown_, data, kBeginDone))) {
        ++cuts_;
        if (refuseAfterCut_) refuse_ = true;
        return false;
    }
    if (fromServer && chosen(freezeCountdown_, data, kBeginDone)) {
        ++freezes_;
        pair.frozen = true;
        return true;
    }
    for (std::size_t sent = 0; sent < data.size();) {
        const ssize_t w = write(to, data.data() + sent, data.size() - sent);
        if (w <= 0) return false;
        sent += static_cast<std::size_t>(w);
    }
    return true;
}

void TcpProxy::loop() {
    while (!stop_) {
        // Noticed at the latest after the 200 ms poll timeout. The exchange uses the request up,
        // so a call made before anything is held delivers nothing.
        if (deliver_.exchange(false)) {
            for (Pair& pair : pairs_) {
                for (std::size_t sent = 0; sent < pair.held.size();) {
                    const ssize_t w = write(pair.server, pair.held.data() + sent, pair.held.size() - sent);
                    if (w <= 0) break;
                    sent += static_cast<std::size_t>(w);
                }
                // Pairs frozen at a BEGIN hold no data, so they stay frozen.
                if (!pair.held.empty()) pair.frozen = false;
                pair.held.clear();
            }
        }
        std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Pair& pair : pairs_) {
            const short events = pair.frozen ? 0 : POLLIN;
            fds.push_back({pair.client, events, 0});
            fds.push_back({pair.server, events, 0});
        }
        if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        std::vector<Pair> kept;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            Pair& pair = pairs_[i];
            bool open = true;
            if (!pair.frozen && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) open = pass(pair, false);
            // pass() on the client side may just have closed or frozen this pair, so both are
            // checked again. Pair i owns slots 2 + 2i and 3 + 2i, after the listener and the wake
            // pipe: pair 1 has 4 and 5.
            if (open && !pair.frozen && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) open = pass(pair, true);
            if (open) {
                kept.push_back(pair);
            } else {
                close(pair.client);
                close(pair.server);
            }
        }
        pairs_ = kept;
        // New pairs are added only after the slots have been walked, since they have none in this
        // round's fds.
        if (fds[0].revents & POLLIN) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) ++accepted_;
            const int server = client >= 0 && !refuse_ ? connectUnix(upstream_) : -1;
            if (server >= 0) {
                pairs_.push_back({client, server, false, ""});
            } else if (client >= 0) {
                close(client);
            }
        }
    }
}

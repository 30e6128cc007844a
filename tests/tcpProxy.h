// A small TCP proxy for the database tests: it listens on a loopback port
// and passes every connection to the throwaway cluster's Unix socket, and can
// cut a connection just before the client gets the server's answer to a
// COMMIT (which the server has then committed), or freeze one: its traffic
// held in both directions while both sides keep the connection open, as a
// network cut does.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TcpProxy {
public:
    // Starts passing 127.0.0.1:port() to the Unix socket `upstream`; false
    // when no port could be had.
    bool start(const std::string& upstream);
    ~TcpProxy();
    int port() const { return port_; }

    // The `nth` answer to a COMMIT from now (1: the next) is not passed: its
    // connection is cut in both directions instead.
    void cutAtCommit(int nth) { cutCountdown_ = nth; }
    // The `nth` answer to a BEGIN from now is not passed and its connection
    // freezes: nothing more passes either way, and both sides stay open.
    void freezeAtBegin(int nth) { freezeCountdown_ = nth; }
    // From that cut on, new connections are closed at once: a server that
    // does not come back.
    void refuseAfterCut() { refuseAfterCut_ = true; }
    // The `nth` answer to a BEGIN from now is cut as a COMMIT's is.
    void cutAtBegin(int nth) { cutBeginCountdown_ = nth; }
    // The next request from a client that carries `marker` is held: not
    // passed, and its connection freezes, until deliverHeld() passes it on
    // to the server (a request a network delays past the machine's giving
    // up, then delivers).
    void holdRequestWith(const std::string& marker) {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        holdMarker_ = marker;
    }
    void deliverHeld() { deliver_ = true; }
    int held() const { return held_; }
    // New connections pass again (until the next cut, when refuseAfterCut()
    // was asked): the server is back.
    void acceptAgain() { refuse_ = false; }
    // How many connections clients have opened, passed on or refused.
    int accepted() const { return accepted_; }
    // How many cuts and freezes have happened.
    int cuts() const { return cuts_; }
    int freezes() const { return freezes_; }

private:
    struct Pair {
        int client = -1, server = -1;
        bool frozen = false;
        std::string held;
    };
    void loop();
    // Passes what `from` has to `to`; false when the pair is to be closed.
    bool pass(Pair& pair, bool fromServer);

    std::string upstream_;
    int listener_ = -1, port_ = 0, wake_[2] = {-1, -1};
    std::vector<Pair> pairs_;
    std::atomic<int> cutCountdown_{0}, cutBeginCountdown_{0}, freezeCountdown_{0}, cuts_{0}, freezes_{0};
    std::atomic<bool> stop_{false}, refuse_{false}, refuseAfterCut_{false}, deliver_{false};
    std::atomic<int> held_{0}, accepted_{0};
    std::mutex holdMutex_;
    std::string holdMarker_;
    std::thread thread_;
};

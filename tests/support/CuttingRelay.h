// A TCP relay on loopback between clients and one server, for tests of
// connections that die between two statements. Once cut() is called, the next
// bytes a client sends are not passed on: the relay closes that client's
// connection with a reset instead. Nothing reaches the client before it sends,
// so it sees a quiet connection until its statement fails, as when a network
// link dies unnoticed. Later connections are relayed again.
//
// freeze() instead stops passing anything on the connections relayed so far
// while keeping them open, as when a link or the server's host stops
// answering: the client's statement waits for an answer that never comes.
#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace limsbridge::testing {

class CuttingRelay {
public:
    CuttingRelay(const QString& serverHost, int serverPort);
    ~CuttingRelay();
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    //! The loopback port clients connect to; 0 when the relay could not listen.
    int port() const { return m_port; }
    //! Resets the next client that sends anything.
    void cut() { m_cut = true; }
    //! True once a cut has been carried out.
    bool hasCut() const { return m_hasCut; }
    //! Stops relaying on every connection open now, without closing any;
    //! returns once the relay has stopped. Later connections are relayed.
    void freeze();
    //! How many client connections the relay has accepted so far.
    int accepted() const { return m_accepted; }

private:
    void run();

    QString m_serverHost;
    int m_serverPort = 0;
    int m_listener = -1;
    int m_port = 0;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_hasCut{false};
    std::atomic<bool> m_freeze{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

} // namespace limsbridge::testing

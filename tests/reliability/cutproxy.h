#pragma once
// A forwarding proxy between an FTP client and a real server on 127.0.0.1
// that breaks the link on request: after a given number of bytes (counted
// over the control and the data connections, both ways) it closes every
// connection, resets them, stops forwarding, or runs a callback (to kill the
// server). The passive-mode replies (227, 229) are rewritten so that the
// data connections pass through the proxy too; this works for plain FTP
// only, as TLS hides the replies. Other protocols (SSH) pass through raw.
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CutProxy {
public:
    enum class Cut {
        None,
        Close,    // every connection closed (FIN), later ones refused
        Reset,    // every connection reset (RST), later ones refused
        Stall,    // nothing is forwarded any more, connections stay open
        Callback, // the callback runs, forwarding goes on
        Drop,     // every connection closed (FIN), later ones go through
    };

    // raw: a byte stream that is not FTP (SSH): passed on as it comes,
    // nothing rewritten, no commands looked for.
    explicit CutProxy(quint16 upstreamPort, bool raw = false);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    bool listening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // The fault after `bytes` bytes have passed from now on; None forwards all.
    void arm(qint64 bytes, Cut cut, std::function<void()> callback = {});
    // The fault when the client sends the `occurrence`-th control command
    // that starts with `command` (say "CDUP"); that command is not passed on.
    void armOnCommand(const QByteArray &command, int occurrence, Cut cut);
    // Drops every connection and forwards everything again, to upstreamPort.
    void reset(quint16 upstreamPort);
    qint64 bytesPassed() const { return m_passed; }
    bool triggered() const { return m_triggered; }
    // Control connections the client opened after the fault.
    int connectionsAfterFault() const { return m_lateConnections; }

private:
    struct State;
    void run();

    std::unique_ptr<State> m_state;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_passed{0};
    std::atomic<bool> m_triggered{false};
    std::atomic<int> m_lateConnections{0};
    quint16 m_port = 0;
    bool m_raw = false;
};

#pragma once

// Created first by every thread of the scan engine: when the thread function
// returns, its destructor releases the per-thread state that the TLS library
// keeps for that thread.
class OpenSslThreadGuard {
public:
    OpenSslThreadGuard() = default;
    ~OpenSslThreadGuard();
    OpenSslThreadGuard(const OpenSslThreadGuard&) = delete;
    OpenSslThreadGuard& operator=(const OpenSslThreadGuard&) = delete;
};

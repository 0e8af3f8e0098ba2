#pragma once
// A time-out for a server that falls silent mid-session. libssh's blocking calls wait for ever on
// a connection that neither answers nor closes (a hung server, a cable cut without a reset); while
// the runner waits for the server, a timer is armed, and when it runs out the socket is shut down,
// so the waiting call fails as a lost connection would.

namespace ferrovane::runner {

// Arms the timer for the time it lives (the time-out counts from the last sign of life).
class ServerWait {
 public:
  // `socket` is the connection's descriptor.
  ServerWait(int socket, int timeoutSeconds);
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;
};

// The server answered: the time-out counts from now. Nothing when no ServerWait lives.
void ServerAnswered();

// Whether the last connection was shut down because the server fell silent.
bool ServerFellSilent();

// From now on the server gets only a short grace for each wait, however often it answers: time
// to tidy up after a cancelled run while it answers, no more when it does not. Async-signal-safe.
void HurryServerWaits();

}  // namespace ferrovane::runner

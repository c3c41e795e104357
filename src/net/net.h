// Networking: what the shell calls. Sockets, servers, framed packets, the handshake,
// WebSocket and reliable UDP live behind the network_* builtins (net_internal.h).
#pragma once
#include <cstdint>

// The network_* family and an empty socket table (the "Networking.." step).
void InitNetworkingFunctions();
// The frame's networking stage: pending connects and handshakes, servers, client sockets,
// then the reliable-UDP timers. Networking events (Other 68) run inside it.
void Network_Poll();
// Shutdown: every socket and server of the table, closed and deleted in slot order.
void SocketTable_DestroyAll();

// The largest size any message read from the network may claim (framed payloads,
// WebSocket frames and messages, debugger packets); a connection claiming more is closed.
// 16 MiB unless changed (the command line's "-netmaxmessage" <bytes>; 0 or less: the default).
int64_t Network_MaxMessageSize();
void Network_SetMaxMessageSize(int64_t bytes);

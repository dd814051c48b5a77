#pragma once

#include <string_view>

namespace dustup::protocol::backend {

// Whether a host name or address stays on this machine: "localhost", 127.0.0.0/8, ::1.
// Off it, what the backend says in plain HTTP (logins, session tickets, realtime tokens)
// can be read on the way; both the server's warning and the phone's refusal ask this.
bool IsLoopbackHost(std::string_view host);

}  // namespace dustup::protocol::backend

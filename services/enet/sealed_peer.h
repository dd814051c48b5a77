#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/sealing/sealed_channel.h"
#include "protocol/sealing/sealed_frame.h"
#include "services/enet/session_keyring.h"

namespace dustup::services::enet {

// The service's end of one sealed connection (protocol/sealing/sealed_frame.h). It is
// made when the phone connects and says hello with a fresh salt; the phone's first packet
// must then be the admission, which opens only with the session key its id names and
// must carry a token issued with that very key. Until then nothing is sealed and nothing
// but the admission is taken.
class SealedPeer {
 public:
  // Reads the token out of the admission's text; none when it carries none.
  using TokenReader = std::function<std::optional<std::string>(std::string_view plain)>;

  SealedPeer(protocol::sealing::Service service, const SessionKeyring& keyring);

  // The hello to send first, in clear.
  std::string Hello() const { return protocol::sealing::HelloFrame(salt_); }
  // Opens one packet into `plain`. Null when it opened; otherwise why it did not, and
  // `plain` is to be thrown away.
  const char* Open(std::string_view packet, std::string& plain, const TokenReader& token_of);
  // Whether the admission has opened: from then on everything is sealed both ways.
  bool Keyed() const { return channel_ != nullptr; }
  std::string Seal(std::string_view plain) { return channel_->Seal(plain); }

 private:
  const char* Admit(std::string_view packet, std::string& plain, const TokenReader& token_of);

  protocol::sealing::Service service_;
  const SessionKeyring& keyring_;
  protocol::sealing::Salt salt_;
  std::unique_ptr<protocol::sealing::SealedChannel> channel_;
};

}  // namespace dustup::services::enet

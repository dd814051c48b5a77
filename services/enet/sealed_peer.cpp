#include "services/enet/sealed_peer.h"

namespace dustup::services::enet {

namespace sealing = protocol::sealing;

SealedPeer::SealedPeer(sealing::Service service, const SessionKeyring& keyring)
    : service_(service), keyring_(keyring), salt_(sealing::FreshSalt()) {}

const char* SealedPeer::Open(std::string_view packet, std::string& plain, const TokenReader& token_of) {
  if (channel_ == nullptr) return Admit(packet, plain, token_of);
  const sealing::SealedChannel::Opened opened = channel_->Open(packet, plain);
  return opened == sealing::SealedChannel::Opened::Ok ? nullptr : sealing::OpenedText(opened);
}

const char* SealedPeer::Admit(std::string_view packet, std::string& plain, const TokenReader& token_of) {
  std::optional<sealing::KeyId> id = sealing::AdmissionKeyId(packet);
  if (!id) return "not an admission";
  std::optional<sealing::KeyBytes> key = keyring_.key_of ? keyring_.key_of(*id) : std::nullopt;
  if (!key) return "no key to open it with";
  auto channel = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Service, service_,
                                                          sealing::SessionKey{*id, *key}, salt_);
  const sealing::SealedChannel::Opened opened = channel->Open(packet, plain);
  if (opened != sealing::SealedChannel::Opened::Ok) return sealing::OpenedText(opened);
  // The key alone is not a login: the token inside must be the one it was issued with,
  // or a player's own key would carry somebody else's token in.
  std::optional<std::string> token = token_of(plain);
  std::optional<sealing::KeyId> issued = token && keyring_.id_of ? keyring_.id_of(*token) : std::nullopt;
  if (!issued || !sealing::SameKeyId(*issued, *id)) {
    plain.clear();
    return "a token not issued with that key";
  }
  channel_ = std::move(channel);
  return nullptr;
}

}  // namespace dustup::services::enet

#include "protocol/sealing/sealed_channel.h"

#include <sodium.h>

#include <array>

namespace dustup::protocol::sealing {
namespace {

static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeyBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kTagBytes);
static_assert(crypto_generichash_KEYBYTES_MAX >= kKeyBytes);

constexpr char kLabel[] = "dustup sealed frame v1";
enum class Direction : std::uint8_t { PhoneToService = 1, ServiceToPhone = 2 };

// BLAKE2b keyed with the session key over a label, the service, the direction and the
// connection's salt.
KeyBytes DirectionKey(const SessionKey& key, Service service, Direction direction, const Salt& salt) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.key.data(), key.key.size(), kKeyBytes);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kLabel), sizeof kLabel);
  const std::uint8_t names[2] = {static_cast<std::uint8_t>(service), static_cast<std::uint8_t>(direction)};
  crypto_generichash_update(&state, names, sizeof names);
  crypto_generichash_update(&state, salt.data(), salt.size());
  KeyBytes derived;
  crypto_generichash_final(&state, derived.data(), derived.size());
  return derived;
}

// The nonce is the counter: each direction's key is used by this connection alone.
std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> NonceOf(std::uint64_t counter) {
  std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
  for (std::size_t i = 0; i < kCounterBytes; ++i) nonce[i] = static_cast<unsigned char>(counter >> (8 * i));
  return nonce;
}

void PutCounter(std::string& frame, std::uint64_t counter) {
  for (std::size_t i = 0; i < kCounterBytes; ++i) frame += static_cast<char>(counter >> (8 * i) & 0xff);
}

std::uint64_t CounterAt(std::string_view frame, std::size_t at) {
  std::uint64_t counter = 0;
  for (std::size_t i = 0; i < kCounterBytes; ++i) {
    counter |= std::uint64_t{static_cast<std::uint8_t>(frame[at + i])} << (8 * i);
  }
  return counter;
}

}  // namespace

SealedChannel::SealedChannel(Side side, Service service, const SessionKey& key, const Salt& salt)
    : side_(side), key_id_(key.id) {
  // sodium_init is safe to call again and from several threads; it only picks the
  // fastest code for this CPU and readies the random source.
  [[maybe_unused]] const int ready = sodium_init();
  const KeyBytes up = DirectionKey(key, service, Direction::PhoneToService, salt);
  const KeyBytes down = DirectionKey(key, service, Direction::ServiceToPhone, salt);
  send_key_ = side == Side::Phone ? up : down;
  receive_key_ = side == Side::Phone ? down : up;
}

SealedChannel::~SealedChannel() {
  sodium_memzero(send_key_.data(), send_key_.size());
  sodium_memzero(receive_key_.data(), receive_key_.size());
}

std::string SealedChannel::Seal(std::string_view plain) {
  const bool admission = side_ == Side::Phone && next_send_ == 0;
  const std::uint64_t counter = next_send_++;
  std::string frame;
  frame.reserve(kAdmissionHeaderBytes + plain.size() + kTagBytes);
  frame += static_cast<char>(admission ? FrameKind::Admission : FrameKind::Sealed);
  if (admission) frame.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
  PutCounter(frame, counter);
  const std::size_t header = frame.size();
  frame.resize(header + plain.size() + kTagBytes);
  auto* out = reinterpret_cast<unsigned char*>(frame.data());
  const auto nonce = NonceOf(counter);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + header, &written,
                                             reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                             out, header, nullptr, nonce.data(), send_key_.data());
  frame.resize(header + static_cast<std::size_t>(written));
  return frame;
}

SealedChannel::Opened SealedChannel::Open(std::string_view frame, std::string& plain) {
  const std::optional<FrameKind> kind = KindOf(frame);
  std::size_t header = 0;
  if (kind == FrameKind::Sealed) {
    header = kSealedHeaderBytes;
  } else if (kind == FrameKind::Admission && side_ == Side::Service) {
    // Only the phone admits itself, and only with this connection's own key.
    std::optional<KeyId> id = AdmissionKeyId(frame);
    if (!id) return Opened::Malformed;
    if (!SameKeyId(*id, key_id_)) return Opened::Forged;
    header = kAdmissionHeaderBytes;
  } else {
    return Opened::Malformed;
  }
  if (frame.size() < header + kTagBytes) return Opened::Malformed;
  const std::uint64_t counter = CounterAt(frame, header - kCounterBytes);
  switch (window_.Check(counter)) {
    case ReplayWindow::Verdict::Repeated: return Opened::Repeated;
    case ReplayWindow::Verdict::TooOld: return Opened::TooOld;
    case ReplayWindow::Verdict::Fresh: break;
  }
  plain.resize(frame.size() - header - kTagBytes);
  const auto* in = reinterpret_cast<const unsigned char*>(frame.data());
  const auto nonce = NonceOf(counter);
  unsigned long long read = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &read, nullptr,
                                                 in + header, frame.size() - header, in, header, nonce.data(),
                                                 receive_key_.data()) != 0) {
    plain.clear();
    return Opened::Forged;
  }
  plain.resize(static_cast<std::size_t>(read));
  // Taken only once it opened: a forged packet cannot burn a counter the peer will use.
  window_.Accept(counter);
  return Opened::Ok;
}

const char* OpenedText(SealedChannel::Opened opened) {
  switch (opened) {
    case SealedChannel::Opened::Ok: return "opened";
    case SealedChannel::Opened::Malformed: return "not a sealed frame";
    case SealedChannel::Opened::Forged: return "does not open";
    case SealedChannel::Opened::Repeated: return "a repeated counter";
    case SealedChannel::Opened::TooOld: return "a counter behind the window";
  }
  return "?";
}

}  // namespace dustup::protocol::sealing

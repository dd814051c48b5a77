#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/sealing/replay_window.h"
#include "protocol/sealing/sealed_frame.h"
#include "protocol/sealing/session_key.h"

namespace dustup::protocol::sealing {

// One end of a sealed connection (sealed_frame.h): seals what this end sends, opens what
// the other end sent, each direction with its own key and counter. The phone's first
// packet goes out as the admission; every other one as a sealed frame.
class SealedChannel {
 public:
  enum class Side { Phone, Service };
  // Why a packet did not open. Nothing of such a packet is ever handed on.
  enum class Opened {
    Ok,
    Malformed,  // not a frame this end takes (a plain packet, a hello, a runt)
    Forged,     // fails to open: another key, another session, a bit changed
    Repeated,   // a counter already opened
    TooOld,     // a counter behind the replay window
  };

  SealedChannel(Side side, Service service, const SessionKey& key, const Salt& salt);
  ~SealedChannel();
  SealedChannel(const SealedChannel&) = delete;
  SealedChannel& operator=(const SealedChannel&) = delete;

  std::string Seal(std::string_view plain);
  Opened Open(std::string_view frame, std::string& plain);
  const KeyId& key_id() const { return key_id_; }

 private:
  Side side_;
  KeyId key_id_;
  KeyBytes send_key_{};
  KeyBytes receive_key_{};
  std::uint64_t next_send_ = 0;
  ReplayWindow window_;
};

const char* OpenedText(SealedChannel::Opened opened);

}  // namespace dustup::protocol::sealing

#include "platform/engine/input_recording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace dustup::engine {
namespace {

constexpr std::array<char, 4> kMagic = {'D', 'R', 'C', '1'};
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A frame's flags: what differs from the frame before it. A run stands for frames that
// repeat the frame before them exactly, which is most frames while a player waits.
// The gyroscope and accelerometer travel as steps on a fixed grid (what the World lets
// the frame see while recording), as differences from the frame before when they are
// small, which they are from one frame to the next on a phone in a hand.
enum Flag : std::uint8_t {
  kDelta = 1,
  kAttitude = 2,
  kRate = 4,
  kAcceleration = 8,
  kRest = 16,
  kClicks = 32,
  kSmallSteps = 64,
  kRun = 0x80,
};

constexpr float kAttitudeGrid = 32767.0f;     // a quaternion's components, -1 to 1
constexpr float kRateGrid = 512.0f;           // radians a second, to ±64
constexpr float kAccelerationGrid = 4096.0f;  // g, to ±8

std::int32_t Step(float value, float grid) {
  if (!std::isfinite(value)) return 0;
  const float scaled = std::clamp(value * grid, -32767.0f, 32767.0f);
  return static_cast<std::int32_t>(std::lround(scaled));
}

float FromStep(std::int32_t step, float grid) { return static_cast<float>(step) / grid; }

// The grid steps of a frame's gyroscope and accelerometer: attitude, rate, acceleration.
struct Steps {
  std::array<std::int32_t, 4> attitude{};
  std::array<std::int32_t, 3> rate{};
  std::array<std::int32_t, 3> acceleration{};
};

Steps StepsOf(const Input::Snapshot& s) {
  Steps steps;
  for (int i = 0; i < 4; ++i) steps.attitude[static_cast<std::size_t>(i)] = Step(s.gyro.attitude[i], kAttitudeGrid);
  for (int i = 0; i < 3; ++i) {
    steps.rate[static_cast<std::size_t>(i)] = Step(s.gyro.rotationRateUnbiased[i], kRateGrid);
    steps.acceleration[static_cast<std::size_t>(i)] = Step(s.acceleration[i], kAccelerationGrid);
  }
  return steps;
}

void SetSteps(Input::Snapshot& s, const Steps& steps) {
  for (int i = 0; i < 4; ++i) s.gyro.attitude[i] = FromStep(steps.attitude[static_cast<std::size_t>(i)], kAttitudeGrid);
  for (int i = 0; i < 3; ++i) {
    s.gyro.rotationRateUnbiased[i] = FromStep(steps.rate[static_cast<std::size_t>(i)], kRateGrid);
    s.acceleration[i] = FromStep(steps.acceleration[static_cast<std::size_t>(i)], kAccelerationGrid);
  }
}

template <std::size_t N>
bool SmallSteps(const std::array<std::int32_t, N>& now, const std::array<std::int32_t, N>& before) {
  for (std::size_t i = 0; i < N; ++i) {
    if (now[i] - before[i] < -127 || now[i] - before[i] > 127) return false;
  }
  return true;
}

class Writer {
 public:
  void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void U16(std::uint16_t v) {
    Byte(static_cast<std::uint8_t>(v & 0xFF));
    Byte(static_cast<std::uint8_t>(v >> 8));
  }
  template <std::size_t N>
  void Steps(const std::array<std::int32_t, N>& now, const std::array<std::int32_t, N>& before, bool small) {
    for (std::size_t i = 0; i < N; ++i) {
      if (small) Byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(now[i] - before[i])));
      else U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(now[i])));
    }
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  }
  // Floats travel as their bits, so the replay sees exactly what the phone saw.
  void F32(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    U32(bits);
  }
  void Text(const std::string& s) {
    Byte(static_cast<std::uint8_t>(s.size()));
    out_.append(s);
  }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : in_(bytes) {}
  bool ok() const { return ok_; }
  bool done() const { return at_ >= in_.size(); }
  std::uint8_t Byte() {
    if (at_ >= in_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  std::uint16_t U16() {
    const std::uint16_t lo = Byte();
    return static_cast<std::uint16_t>(lo | (Byte() << 8));
  }
  template <std::size_t N>
  void Steps(std::array<std::int32_t, N>& values, bool small) {
    for (std::size_t i = 0; i < N; ++i) {
      if (small) values[i] += static_cast<std::int8_t>(Byte());
      else values[i] = static_cast<std::int16_t>(U16());
    }
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  float F32() {
    const std::uint32_t bits = U32();
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  std::string Text() {
    const std::size_t n = Byte();
    if (at_ + n > in_.size()) {
      ok_ = false;
      return {};
    }
    std::string s = in_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  const std::string& in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void WriteRest(Writer& w, const Input::Snapshot& s) {
  w.Byte(static_cast<std::uint8_t>((s.gyro.enabled ? 1 : 0) | (s.pointerHeld ? 2 : 0) | (s.pointerDown ? 4 : 0) |
                                   (s.pointerUp ? 8 : 0) | (s.pointerReleaseAfterFrame ? 16 : 0)));
  for (int i = 0; i < 2; ++i) w.F32(s.pointerPosition[i]);
  w.U32(s.keysHeld);
  w.U32(s.keysDown);
  w.U32(s.keysUp);
  w.U32(s.keysReleaseAfterFrame);
}

void ReadRest(Reader& r, Input::Snapshot& s) {
  const std::uint8_t bits = r.Byte();
  s.gyro.enabled = (bits & 1) != 0;
  s.pointerHeld = (bits & 2) != 0;
  s.pointerDown = (bits & 4) != 0;
  s.pointerUp = (bits & 8) != 0;
  s.pointerReleaseAfterFrame = (bits & 16) != 0;
  for (int i = 0; i < 2; ++i) s.pointerPosition[i] = r.F32();
  s.keysHeld = r.U32();
  s.keysDown = r.U32();
  s.keysUp = r.U32();
  s.keysReleaseAfterFrame = r.U32();
}

bool SameRest(const Input::Snapshot& a, const Input::Snapshot& b) {
  Input::Snapshot x = a;
  x.gyro.attitude = b.gyro.attitude;
  x.gyro.rotationRateUnbiased = b.gyro.rotationRateUnbiased;
  x.acceleration = b.acceleration;
  return x == b;
}

std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
  }
  return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    const char* at = std::strchr(kAlphabet, c);
    return c != '\0' && at != nullptr ? static_cast<int>(at - kAlphabet) : -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = k >= 4 - pad ? 0 : value(text[i + static_cast<std::size_t>(k)]);
      if (v < 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace

void InputRecording::OnGrid(Input::Snapshot& snapshot) { SetSteps(snapshot, StepsOf(snapshot)); }

std::string InputRecording::Encode() const {
  Writer w;
  for (char c : kMagic) w.Byte(static_cast<std::uint8_t>(c));
  w.U64(seed);
  std::uint64_t clock = 0;
  std::memcpy(&clock, &startTime, sizeof clock);
  w.U64(clock);
  w.U32(static_cast<std::uint32_t>(frames.size()));
  Frame previous;
  Steps before = StepsOf(previous.input);
  std::uint16_t run = 0;
  auto flush = [&] {
    if (run == 0) return;
    w.Byte(kRun);
    w.U16(run);
    run = 0;
  };
  for (const Frame& frame : frames) {
    const Steps now = StepsOf(frame.input);
    std::uint8_t flags = 0;
    if (frame.deltaTime != previous.deltaTime) flags |= kDelta;
    if (now.attitude != before.attitude) flags |= kAttitude;
    if (now.rate != before.rate) flags |= kRate;
    if (now.acceleration != before.acceleration) flags |= kAcceleration;
    if (!SameRest(frame.input, previous.input)) flags |= kRest;
    if (!frame.clicks.empty()) flags |= kClicks;
    if (flags == 0 && run < 0xFFFF) {
      ++run;
      continue;
    }
    flush();
    const bool small = SmallSteps(now.attitude, before.attitude) && SmallSteps(now.rate, before.rate) &&
                       SmallSteps(now.acceleration, before.acceleration);
    if (small && (flags & (kAttitude | kRate | kAcceleration)) != 0) flags |= kSmallSteps;
    w.Byte(flags);
    if ((flags & kDelta) != 0) w.F32(frame.deltaTime);
    if ((flags & kAttitude) != 0) w.Steps(now.attitude, before.attitude, small);
    if ((flags & kRate) != 0) w.Steps(now.rate, before.rate, small);
    if ((flags & kAcceleration) != 0) w.Steps(now.acceleration, before.acceleration, small);
    if ((flags & kRest) != 0) WriteRest(w, frame.input);
    if ((flags & kClicks) != 0) {
      w.Byte(static_cast<std::uint8_t>(frame.clicks.size()));
      for (const std::string& name : frame.clicks) w.Text(name.substr(0, 255));
    }
    previous = frame;
    previous.clicks.clear();
    before = now;
  }
  flush();
  return Base64(w.bytes());
}

std::optional<InputRecording> InputRecording::Decode(const std::string& text, std::size_t maxFrames) {
  std::optional<std::string> bytes = FromBase64(text);
  if (!bytes) return std::nullopt;
  Reader r(*bytes);
  for (char c : kMagic) {
    if (r.Byte() != static_cast<std::uint8_t>(c)) return std::nullopt;
  }
  InputRecording recording;
  recording.seed = r.U64();
  const std::uint64_t clock = r.U64();
  std::memcpy(&recording.startTime, &clock, sizeof clock);
  const std::uint32_t count = r.U32();
  if (!std::isfinite(recording.startTime) || recording.startTime < 0.0) return std::nullopt;
  if (!r.ok() || count > maxFrames) return std::nullopt;
  recording.frames.reserve(count);
  Frame previous;
  SetSteps(previous.input, StepsOf(previous.input));
  Steps steps = StepsOf(previous.input);
  while (!r.done() && r.ok() && recording.frames.size() < count) {
    const std::uint8_t flags = r.Byte();
    if (flags == kRun) {
      const std::uint16_t run = r.U16();
      if (run == 0 || recording.frames.size() + run > count) return std::nullopt;
      for (std::uint16_t i = 0; i < run; ++i) recording.frames.push_back(previous);
      continue;
    }
    if ((flags & kRun) != 0) return std::nullopt;
    const bool small = (flags & kSmallSteps) != 0;
    Frame frame = previous;
    if ((flags & kDelta) != 0) frame.deltaTime = r.F32();
    if ((flags & kAttitude) != 0) r.Steps(steps.attitude, small);
    if ((flags & kRate) != 0) r.Steps(steps.rate, small);
    if ((flags & kAcceleration) != 0) r.Steps(steps.acceleration, small);
    if ((flags & kRest) != 0) ReadRest(r, frame.input);
    SetSteps(frame.input, steps);
    if ((flags & kClicks) != 0) {
      const std::size_t n = r.Byte();
      for (std::size_t i = 0; i < n; ++i) frame.clicks.push_back(r.Text());
    }
    recording.frames.push_back(frame);
    previous = frame;
    previous.clicks.clear();
  }
  if (!r.ok() || !r.done() || recording.frames.size() != count) return std::nullopt;
  return recording;
}

}  // namespace dustup::engine

/*
 * Turns packet text into a checked JSON object, reads typed and bounded fields out of it, and
 * serialises replies. A packet goes through ParseObject first; a MessageReader then wraps the
 * resulting object by reference, so that object must outlive the reader. The typed getters look
 * their key up through Find and report trouble through Fail, returning a neutral value instead of
 * throwing. A handler can therefore read its fields in a row and test ok() once before acting on
 * them.
 */
#include "protocol/relay/wire.h"

#include <cmath>

namespace dustup::protocol::relay {

std::optional<nlohmann::json> ParseObject(std::string_view text, int max_depth,
                                          std::string* problem) {
  bool too_deep = false;
  // The outermost object has depth 0 and its members depth 1. With max_depth 1, {"a":1} passes,
  // but the 1 in {"a":[1]} sits at depth 2 and sets the flag. Once set, the flag makes the
  // callback reject whatever follows, so no more values are kept.
  auto depth_guard = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > max_depth) too_deep = true;
    return !too_deep;
  };
  nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), depth_guard,
                                                /*allow_exceptions=*/false);
  auto refuse = [&](const char* why) -> std::optional<nlohmann::json> {
    if (problem != nullptr) *problem = why;
    return std::nullopt;
  };
  // Tested before the other two, because values dropped by the guard can leave a discarded or
  // incomplete result that would be reported wrongly or accepted.
  if (too_deep) return refuse("nested too deeply");
  if (parsed.is_discarded()) return refuse("not JSON");
  if (!parsed.is_object()) return refuse("not a JSON object");
  return parsed;
}

std::string Dump(const nlohmann::json& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void MessageReader::Fail(std::string problem) {
  // Later problems are dropped, so the text names the first cause. The text passed in must not be
  // empty, since ok() tests for emptiness.
  if (problem_.empty()) problem_ = std::move(problem);
}

const nlohmann::json* MessageReader::Find(const char* key, bool required) {
  auto it = message_.find(key);
  // An explicit null counts as absent, so a fallback applies to it too. Has() differs: it is true
  // for a key holding null.
  if (it == message_.end() || it->is_null()) {
    if (required) Fail(std::string("missing \"") + key + "\"");
    return nullptr;
  }
  return &*it;
}

std::string MessageReader::String(const char* key, std::size_t max_bytes,
                                  std::optional<std::string> fallback) {
  // Giving a fallback is what makes a field optional; without one, absence is recorded as a
  // problem and an empty string comes back.
  const nlohmann::json* value = Find(key, !fallback.has_value());
  if (value == nullptr) return fallback.value_or(std::string());
  if (!value->is_string()) {
    Fail(std::string("\"") + key + "\" is not a string");
    return {};
  }
  // Borrowed by reference so an overlong string is rejected before it is copied. The limit counts
  // bytes, not characters.
  const auto& text = value->get_ref<const std::string&>();
  if (text.size() > max_bytes) {
    Fail(std::string("\"") + key + "\" is too long");
    return {};
  }
  return text;
}

std::int64_t MessageReader::Int(const char* key, std::int64_t min, std::int64_t max,
                                std::optional<std::int64_t> fallback) {
  const nlohmann::json* value = Find(key, !fallback.has_value());
  if (value == nullptr) return fallback.value_or(0);
  bool in_range = false;
  std::int64_t number = 0;
  // Must precede the is_number_integer branch, which is also true for unsigned values. Comparing
  // as unsigned before the cast keeps a number such as 2^63 from turning negative. This relies on
  // max being zero or more.
  if (value->is_number_unsigned()) {
    auto u = value->get<std::uint64_t>();
    in_range = u <= static_cast<std::uint64_t>(max);
    number = in_range ? static_cast<std::int64_t>(u) : 0;
    in_range = in_range && number >= min;
  } else if (value->is_number_integer()) {
    // Negative numbers arrive here. A value written as 3.0 is a float to the parser and ends in
    // the last branch as not an integer.
    number = value->get<std::int64_t>();
    in_range = number >= min && number <= max;
  } else {
    Fail(std::string("\"") + key + "\" is not an integer");
    return 0;
  }
  if (!in_range) {
    Fail(std::string("\"") + key + "\" is out of range");
    return 0;
  }
  return number;
}

bool MessageReader::Bool(const char* key, std::optional<bool> fallback) {
  const nlohmann::json* value = Find(key, !fallback.has_value());
  if (value == nullptr) return fallback.value_or(false);
  if (!value->is_boolean()) {
    Fail(std::string("\"") + key + "\" is not a boolean");
    return false;
  }
  return value->get<bool>();
}

const nlohmann::json* MessageReader::Array(const char* key, bool required) {
  const nlohmann::json* value = Find(key, required);
  if (value != nullptr && !value->is_array()) {
    Fail(std::string("\"") + key + "\" is not an array");
    return nullptr;
  }
  return value;
}

const nlohmann::json* MessageReader::Object(const char* key, bool required) {
  const nlohmann::json* value = Find(key, required);
  if (value != nullptr && !value->is_object()) {
    Fail(std::string("\"") + key + "\" is not an object");
    return nullptr;
  }
  return value;
}

std::optional<std::vector<float>> MessageReader::Floats(const char* key, std::size_t count,
                                                        float limit) {
  const nlohmann::json* value = Array(key, true);
  if (value == nullptr) return std::nullopt;
  if (value->size() != count) {
    Fail(std::string("\"") + key + "\" has the wrong length");
    return std::nullopt;
  }
  std::vector<float> out;
  for (const auto& element : *value) {
    // A non-number becomes NaN, so one finiteness test covers both wrong types and unusable
    // values. One bad element rejects the whole array.
    double d = element.is_number() ? element.get<double>() : std::nan("");
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(limit)) {
      Fail(std::string("\"") + key + "\" holds a bad number");
      return std::nullopt;
    }
    out.push_back(static_cast<float>(d));
  }
  return out;
}

}  // namespace dustup::protocol::relay

#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dustup::engine {

class Component;

// The methods of one component class that can be called by name: scheduled calls
// (Invoke, InvokeRepeating) and animation clip events. Each class keeps one immutable
// table; a name missing from it is a logged error at the call, never a crash.
class MethodTable {
 public:
  using Method = std::function<void(Component&)>;

  MethodTable() = default;

  template <class T>
  static MethodTable Of(std::initializer_list<std::pair<std::string_view, void (T::*)()>> list) {
    MethodTable table;
    // Not a structured binding: clang 14 cannot capture one in a lambda yet.
    for (const auto& entry : list) {
      void (T::*member)() = entry.second;
      table.entries_.emplace_back(std::string(entry.first), [member](Component& c) {
        (static_cast<T&>(c).*member)();
      });
    }
    return table;
  }

  const Method* Find(std::string_view name) const {
    for (const auto& [n, m] : entries_) {
      if (n == name) return &m;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, Method>> entries_;
};

}  // namespace dustup::engine

#pragma once

#include "platform/engine/method_table.h"

namespace dustup {

// The table of a component class's methods that may be scheduled or called by clip
// events, by name. Use in a class:
//   const engine::MethodTable* Methods() const override {
//     static const auto table = ScheduledMethods<Foo>({{"Bar", &Foo::Bar}});
//     return &table;
//   }
template <class T>
engine::MethodTable ScheduledMethods(
    std::initializer_list<std::pair<std::string_view, void (T::*)()>> methods) {
  return engine::MethodTable::Of<T>(methods);
}

}  // namespace dustup

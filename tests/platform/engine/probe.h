#pragma once

// A component that writes every callback it receives into a shared journal, so a test
// can assert the exact order in which the World drives its components.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/scheduled_methods.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup::engine_test {

using Journal = std::vector<std::string>;

class Probe : public engine::Component {
 public:
  using Hook = std::function<void(Probe&)>;

  Probe(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  // Hooks run after the callback has been journalled. onAwake only matters for a
  // component added inside a World::Build, where it can be set before Awake runs.
  Hook onAwake, onStart, onUpdate, onLateUpdate, onDestroy;

  // A field a builder sets before Awake, as a scene file would.
  int setting = 0;
  int settingSeenAtAwake = -1;

  void Note(const std::string& what) { journal_.push_back(label_ + "." + what); }
  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }

  const engine::MethodTable* Methods() const override {
    static const auto table =
        ScheduledMethods<Probe>({{"Ping", &Probe::Ping}, {"Pong", &Probe::Pong}});
    return &table;
  }
  std::string_view ClassName() const override { return "Probe"; }

 protected:
  void Awake() override {
    settingSeenAtAwake = setting;
    Note("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Note("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }

 private:
  Journal& journal_;
  std::string label_;
};

// Journal lines that start with `prefix`: one component's view of a shared journal.
inline std::vector<std::string> LinesOf(const Journal& journal, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& line : journal) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace dustup::engine_test

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/debug_log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inbox.h"
#include "platform/engine/input.h"
#include "platform/engine/input_recording.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings_store.h"

namespace dustup::platform {
class TextShaper;
}

namespace dustup::engine {

class Collider;
struct RaycastHit;

struct WorldOptions {
  std::uint64_t seed = 1;
  std::string systemLanguage = "English";
  std::string applicationVersion = "1.0";
  std::string deviceId = "device";
  // Where the settings store keeps its file; none keeps the settings in memory.
  std::optional<std::filesystem::path> settingsFolder;
};

// One phone: its objects, scenes, clock, input, log, inbox and per-World registries.
// Several Worlds may live in one process; nothing in the engine is global.
class World {
 public:
  using SceneBuilder = std::function<void(World&)>;

  explicit World(WorldOptions options = {});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // The World whose frame or callback is running on this thread (the class-wide
  // "instance" of a component resolves through it).
  static World* Current();

  // Makes this World current for a scope: tests and callers from outside use it.
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  // --- Objects ---
  GameObject& CreateGameObject(std::string name, GameObject* parent = nullptr);
  void Destroy(GameObject& object, float delay = 0.0f);
  void DontDestroyOnLoad(GameObject& object);
  GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const std::string& path, const Vector3& position,
                          const Quaternion& rotation, Transform* parent = nullptr);
  GameObject* Find(const std::string& name) const;  // active objects only
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (Component* c : OfType(typeid(T), &IsA<T>)) {
      if (!c->destroyed_ && c->isActiveAndEnabled()) return dynamic_cast<T*>(c);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> found;
    for (Component* c : OfType(typeid(T), &IsA<T>)) {
      if (!c->destroyed_ && c->isActiveAndEnabled()) found.push_back(dynamic_cast<T*>(c));
    }
    return found;
  }
  std::size_t ObjectCount() const { return objects_.size(); }
  std::size_t ComponentCount() const { return components_.size(); }
  // Every object carrying the tag, in creation order, inactive and destroyed ones too:
  // the callers that look up a tag every frame filter them without a copy.
  const std::vector<GameObject*>& TaggedObjects(const std::string& tag) const;

  // While a build is open, new components wait to be awoken until it closes, so the
  // builder can set their fields first (as a scene file would).
  class Build {
   public:
    explicit Build(World& world);
    ~Build();
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;

   private:
    World& world_;
    Scope scope_;
  };

  // --- Scenes ---
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Loads at the end of the current frame (or of the next one when called between
  // frames), destroying every object not kept across loads.
  void LoadScene(int buildIndex);
  int ActiveSceneIndex() const { return active_scene_; }
  std::string ActiveSceneName() const;

  // --- Frames ---
  void Tick(float deltaTime);
  // Ticks with a fixed step until `seconds` of World time have passed.
  void Advance(float seconds, float step = 1.0f / 60.0f);
  double Time() const { return time_; }
  float DeltaTime() const { return delta_time_; }
  std::uint64_t FrameCount() const { return frame_count_; }

  // --- Recording what the player does ---
  // From the next frame on, every frame's length and input and the buttons pressed are
  // kept, after the random numbers were reset to a fresh seed: so the frames can be
  // played again in another World brought to this moment. The seed is the one given to
  // ReplayWithSeed, when a replay is being set up, or drawn from the World's own numbers.
  // Loading a scene ends a recording.
  void StartRecording();
  void ReplayWithSeed(std::uint64_t seed) { replay_seed_ = seed; }
  // A replay's World starts its clock where the recorded World's stood, so every sum of
  // times rounds as it did there. Only before the first frame.
  void StartClockAt(double time) {
    if (frame_count_ == 0) time_ = time;
  }
  // What was recorded so far; null when nothing is being recorded.
  const InputRecording* Recording() const { return recording_ ? &*recording_ : nullptr; }
  std::optional<InputRecording> StopRecording();
  void RecordClick(const std::string& buttonName);
  // A recording stops by itself past this many frames (ten minutes at 60 frames a second).
  static constexpr std::size_t kMaxRecordedFrames = 36000;

  // --- Per-World services ---
  Input& input() { return input_; }
  Random& random() { return random_; }
  SettingsStore& settings() { return *settings_; }
  DebugLog& log() { return log_; }
  Inbox& inbox() { return inbox_; }
  Resources& resources() { return resources_; }
  Scheduler& scheduler() { return scheduler_; }
  const WorldOptions& options() const { return options_; }
  const std::string& SystemLanguage() const { return options_.systemLanguage; }
  bool IsArabic() const { return options_.systemLanguage == "Arabic"; }
  void SetSystemLanguage(std::string language) { options_.systemLanguage = std::move(language); }
  const std::string& ApplicationVersion() const { return options_.applicationVersion; }
  void SetShaper(std::shared_ptr<const platform::TextShaper> shaper) { shaper_ = std::move(shaper); }
  // Logical text to display form; text passes unchanged when no shaper is set.
  std::string Shape(const std::string& text) const;

  // Clients of outside services this phone talks to (backend, realtime, ...), by
  // interface type; null when the phone has none.
  template <class T>
  void SetService(std::shared_ptr<T> service) {
    services_[typeid(T)] = std::static_pointer_cast<void>(std::move(service));
  }
  template <class T>
  T* Service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The single live instance of a component class (see common/single_instance.h).
  Component* GetInstance(std::type_index type) const;
  void SetInstance(std::type_index type, Component* component);

  // --- Physics ---
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance = 1e6f) const;
  void RegisterCollider(Collider& collider);
  void UnregisterCollider(Collider& collider);
  float GroundHeight() const { return ground_height_; }
  void SetGroundHeight(float y) { ground_height_ = y; }
  Vector3 Gravity() const { return gravity_; }

  // --- Engine internals used by GameObject and Component ---
  void OnComponentAttached(Component& component);
  void OnRenamed() { ++objects_version_; }
  void OnEnabled() { starts_due_ = true; }
  void Retag(GameObject& object, const std::string& from, const std::string& to);
  void NotifyActiveChanged(GameObject& object, bool wasActive);
  bool Building() const { return build_depth_ > 0; }
  // Runs a lifecycle callback, turning an escaping exception into a log line.
  void Guard(Component& component, const char* what, void (Component::*callback)());

 private:
  template <class T>
  static bool IsA(Component* c) {
    return dynamic_cast<T*>(c) != nullptr;
  }
  // Every component of a class (subclasses too), in creation order, whatever its state;
  // kept until a component is added or goes. Games look their avatars up every frame.
  const std::vector<Component*>& OfType(std::type_index type, bool (*isA)(Component*)) const;

  void AwakeComponent(Component& component);
  void EnableComponent(Component& component);
  void DisableComponent(Component& component);
  void CloseBuild();
  void RunStarts();
  void RunUpdates(bool late);
  static void JoinInOrder(std::vector<Component*>& list, Component* c);
  void ProcessDestroys();
  void DestroyNow(GameObject& object);
  void Compact();
  void ProcessSceneLoad();
  void ReleaseSpareRoom();

  WorldOptions options_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order
  // Subsets of components_, in its order: those not yet started, and the started ones
  // whose class may do something in Update or LateUpdate. Frames walk these, not every
  // component (most of a scene's components sit on screens not shown, never started).
  std::vector<Component*> unstarted_;
  std::vector<Component*> updaters_;
  std::vector<Component*> late_updaters_;
  // Objects by tag, untagged ones left out; few tags, so a list, not a map.
  std::vector<std::pair<std::string, std::vector<GameObject*>>> tagged_;
  std::uint64_t next_object_order_ = 0;
  // Lookups a frame repeats, by name and by class: found once, then kept while no object
  // is made, renamed or gone (objects_version_) and no component added or gone
  // (components_version_).
  std::uint64_t objects_version_ = 0, components_version_ = 0;
  mutable std::uint64_t named_version_ = 0, typed_version_ = 0;
  mutable std::unordered_map<std::string, std::vector<GameObject*>> named_;
  mutable std::unordered_map<std::type_index, std::vector<Component*>> typed_;
  std::vector<Component*> pending_awake_;
  std::vector<std::pair<Ref<GameObject>, double>> timed_destroys_;
  std::vector<Ref<GameObject>> pending_destroys_;
  std::vector<Collider*> colliders_;
  // The single instances by class. A class's type_info name is one address in a program,
  // so lookups go by that address first (hashing the name itself cost more than most
  // frames' work); the comparison by type decides where the address is new.
  std::vector<std::pair<std::type_index, Component*>> instances_;
  mutable std::unordered_map<const void*, std::size_t> instance_slots_;
  std::size_t InstanceSlot(std::type_index type) const;
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::map<int, std::pair<std::string, SceneBuilder>> scenes_;
  std::optional<int> requested_scene_;
  int active_scene_ = -1;
  int build_depth_ = 0;
  bool needs_compact_ = false;
  bool starts_due_ = false;  // a component may have become ready to start
  std::uint64_t next_component_order_ = 0;

  double time_ = 0.0;
  float delta_time_ = 0.0f;
  std::uint64_t frame_count_ = 0;
  float ground_height_ = 0.0f;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};

  Input input_;
  std::optional<InputRecording> recording_;
  std::vector<std::string> pending_clicks_;
  std::optional<std::uint64_t> replay_seed_;
  DebugLog log_;
  Random random_;
  std::unique_ptr<SettingsStore> settings_;
  Inbox inbox_;
  Resources resources_;
  Scheduler scheduler_;
  std::shared_ptr<const platform::TextShaper> shaper_;
};

}  // namespace dustup::engine

#include "platform/engine/world.h"

#include <algorithm>
#include <exception>

#include "platform/engine/collider.h"
#include "platform/text/text_shaper.h"

namespace dustup::engine {

namespace {
// One pointer per thread, so Worlds running on different threads do not disturb each other's
// current World.
thread_local World* current_world = nullptr;

// World time adds float frame steps up in double, so three steps of 0.1f fall a hair
// short of a 0.3f delay and the call would slip a whole frame. Anything due within this
// much of now counts as due: far below any frame, far above that rounding.
constexpr double kDueTolerance = 1e-4;
}

World* World::Current() { return current_world; }

// Scopes nest: each remembers the World it replaced, so a callback that enters another World
// returns to its own afterwards.
World::Scope::Scope(World& world) : previous_(current_world) { current_world = &world; }
World::Scope::~Scope() { current_world = previous_; }

World::Build::Build(World& world) : world_(world), scope_(world) { ++world_.build_depth_; }
// Only the outermost Build wakes components. The depth is already 0 by then, so anything Awake
// attaches wakes at once, and scope_ still holds the World current because members are destroyed
// after this body.
World::Build::~Build() {
  if (--world_.build_depth_ == 0) world_.CloseBuild();
}

World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
  // The sink writes to log_ through this, so log_ must stay declared before settings_: it is then
  // built earlier and destroyed later.
  auto sink = [this](const std::string& line) { log_.Log(line); };
  settings_ = options_.settingsFolder ? std::make_unique<SettingsStore>(*options_.settingsFolder, sink)
                                      : std::make_unique<SettingsStore>(sink);
}

World::~World() {
  Scope scope(*this);
  // Every object goes, kept-across-loads ones too, with their OnDisable/OnDestroy.
  for (auto& object : std::vector<std::shared_ptr<GameObject>>(objects_)) {
    // Only roots are started here, since DestroyNow recurses into children. The loop walks a copy
    // because OnDestroy may create objects.
    if (!object->destroyed_ && !object->transform_.Parent()) DestroyNow(*object);
  }
  Compact();
  // The clients of outside services may still be answering on threads of their own into
  // the inbox: they stop while the inbox is still there.
  services_.clear();
}

// ----- Objects -----

GameObject& World::CreateGameObject(std::string name, GameObject* parent) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  object->order_ = next_object_order_++;
  ++objects_version_;
  objects_.push_back(object);
  if (parent) object->transform_.SetParent(&parent->transform_, false);
  return *object;
}

void World::Destroy(GameObject& object, float delay) {
  if (object.destroyed()) return;
  if (delay > 0.0f) {
    // A delayed destroy leaves the object unmarked and fully working until its due time.
    timed_destroys_.emplace_back(object.ref(), time_ + static_cast<double>(delay));
    return;
  }
  object.destroy_pending_ = true;
  pending_destroys_.push_back(object.ref());
}

void World::DontDestroyOnLoad(GameObject& object) {
  // The mark goes on the root because a scene load checks only roots; a kept child therefore keeps
  // its whole tree.
  object.transform_.Root()->gameObject().dont_destroy_on_load_ = true;
}

GameObject* World::Instantiate(const Prefab& prefab, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
  const Resources::Factory* factory = resources_.Find(prefab.path);
  if (!factory) {
    log_.Log("Resource not found: \"" + prefab.path + "\"");
    return nullptr;
  }
  // Opened before the factory runs, so parent, position and rotation are set by the time Awake is
  // called, when this Build closes on return.
  Build build(*this);
  GameObject& object = (*factory)(*this);
  if (parent) object.transform_.SetParent(parent, false);
  object.transform_.SetPosition(position);
  object.transform_.SetRotation(rotation);
  return &object;
}

GameObject* World::Instantiate(const std::string& path, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
  return Instantiate(Prefab{path}, position, rotation, parent);
}

GameObject* World::Find(const std::string& name) const {
  if (named_version_ != objects_version_) {
    named_.clear();
    named_version_ = objects_version_;
  }
  auto it = named_.find(name);
  if (it == named_.end()) {
    std::vector<GameObject*> all;
    for (const auto& o : objects_) {
      if (o->name_ == name) all.push_back(o.get());
    }
    it = named_.emplace(name, std::move(all)).first;
  }
  for (GameObject* o : it->second) {
    if (!o->destroyed() && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

const std::vector<Component*>& World::OfType(std::type_index type, bool (*isA)(Component*)) const {
  if (typed_version_ != components_version_) {
    typed_.clear();
    typed_version_ = components_version_;
  }
  auto it = typed_.find(type);
  if (it == typed_.end()) {
    std::vector<Component*> all;
    for (Component* c : components_) {
      if (isA(c)) all.push_back(c);
    }
    it = typed_.emplace(type, std::move(all)).first;
  }
  return it->second;
}

GameObject* World::FindWithTag(const std::string& tag) const {
  if (tag == "Untagged") {
    for (const auto& o : objects_) {
      if (!o->destroyed() && o->activeInHierarchy() && o->tag_ == tag) return o.get();
    }
    return nullptr;
  }
  for (GameObject* o : TaggedObjects(tag)) {
    if (!o->destroyed() && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> found;
  if (tag == "Untagged") {
    for (const auto& o : objects_) {
      if (!o->destroyed() && o->activeInHierarchy() && o->tag_ == tag) found.push_back(o.get());
    }
    return found;
  }
  for (GameObject* o : TaggedObjects(tag)) {
    if (!o->destroyed() && o->activeInHierarchy()) found.push_back(o);
  }
  return found;
}

const std::vector<GameObject*>& World::TaggedObjects(const std::string& tag) const {
  static const std::vector<GameObject*> none;
  for (const auto& [name, objects] : tagged_) {
    if (name == tag) return objects;
  }
  return none;
}

void World::Retag(GameObject& object, const std::string& from, const std::string& to) {
  for (auto& [name, objects] : tagged_) {
    if (name == from) std::erase(objects, &object);
  }
  if (to == "Untagged" || object.destroyed_) return;
  auto it = std::find_if(tagged_.begin(), tagged_.end(), [&](const auto& e) { return e.first == to; });
  if (it == tagged_.end()) it = tagged_.insert(tagged_.end(), {to, {}});
  auto& objects = it->second;
  const auto at = std::upper_bound(objects.begin(), objects.end(), object.order_,
                                   [](std::uint64_t order, const GameObject* o) { return order < o->order_; });
  objects.insert(at, &object);
}

// ----- Lifecycle -----

void World::Guard(Component& component, const char* what, void (Component::*callback)()) {
  // An exception ends only this callback; the remaining components still get their turn in the
  // frame.
  Scope scope(*this);
  try {
    (component.*callback)();
  } catch (const std::exception& e) {
    log_.Log("Exception in " + std::string(component.ClassName()) + "." + what + ": " + e.what());
  } catch (...) {
    log_.Log("Exception in " + std::string(component.ClassName()) + "." + what);
  }
}

void World::OnComponentAttached(Component& component) {
  component.order_ = next_component_order_++;
  ++components_version_;
  components_.push_back(&component);
  unstarted_.push_back(&component);
  if (Building()) {
    pending_awake_.push_back(&component);
  } else {
    AwakeComponent(component);
  }
}

void World::AwakeComponent(Component& component) {
  if (component.awoken_ || component.destroyed_) return;
  if (!component.game_object_->activeInHierarchy()) return;  // awoken on first activation
  // Set before the callback, so an Awake that toggles its own object's activity cannot be awoken a
  // second time.
  component.awoken_ = true;
  Guard(component, "Awake", &Component::Awake);
  EnableComponent(component);
}

void World::EnableComponent(Component& component) {
  starts_due_ = true;
  if (!component.awoken_ || component.destroyed_ || component.on_enable_called_) return;
  if (component.game_object_->destroy_pending_) return;  // a duplicate on its way out
  if (!component.enabled_ || !component.game_object_->activeInHierarchy()) return;
  component.on_enable_called_ = true;
  Guard(component, "OnEnable", &Component::OnEnable);
}

void World::DisableComponent(Component& component) {
  if (!component.on_enable_called_ || component.destroyed_) return;
  component.on_enable_called_ = false;
  Guard(component, "OnDisable", &Component::OnDisable);
}

void World::NotifyActiveChanged(GameObject& object, bool wasActive) {
  auto components = object.components_;  // callbacks may add components
  for (const auto& c : components) {
    if (wasActive) {
      DisableComponent(*c);
    } else if (!c->awoken_) {
      // Activated while a build is open: it wakes with the build's own components.
      if (Building()) {
        // A component may be queued twice this way; the awoken_ check in AwakeComponent makes the
        // second entry harmless.
        pending_awake_.push_back(c.get());
      } else {
        AwakeComponent(*c);
      }
    } else {
      EnableComponent(*c);
    }
  }
}

void World::CloseBuild() {
  while (!pending_awake_.empty()) {
    std::vector<Component*> batch;
    // The batch is swapped out because an Awake may open and close its own Build, which would
    // change pending_awake_ during the walk.
    batch.swap(pending_awake_);
    for (Component* c : batch) AwakeComponent(*c);
  }
}

void World::RunStarts() {
  // Only a component that was awoken or enabled since the last pass can be new to start.
  if (!starts_due_) return;
  starts_due_ = false;
  // Components made by a Start join the list and start in this same pass.
  for (std::size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (c->started_ || !c->awoken_ || !c->isActiveAndEnabled() || c->game_object_->destroyed()) continue;
    c->started_ = true;
    // Updated from the next pass on, in creation order as every frame goes.
    JoinInOrder(updaters_, c);
    JoinInOrder(late_updaters_, c);
    Guard(*c, "Start", &Component::Start);
  }
  std::erase_if(unstarted_, [](const Component* c) { return c->started_ || c->destroyed_; });
}

void World::JoinInOrder(std::vector<Component*>& list, Component* c) {
  const auto at = std::upper_bound(list.begin(), list.end(), c->order_,
                                   [](std::uint64_t order, const Component* o) { return order < o->order_; });
  list.insert(at, c);
}

void World::RunUpdates(bool late) {
  std::vector<Component*>& list = late ? late_updaters_ : updaters_;
  const std::size_t n = list.size();  // components made during the pass wait a frame
  bool idle = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->started_ || !c->isActiveAndEnabled() || c->game_object_->destroyed()) continue;
    Guard(*c, late ? "LateUpdate" : "Update", late ? &Component::LateUpdate : &Component::Update);
    idle = idle || !(late ? c->late_updates_ : c->updates_);
  }
  if (idle) {
    std::erase_if(list, [late](const Component* c) { return !(late ? c->late_updates_ : c->updates_); });
  }
}

void World::ProcessDestroys() {
  const double now = time_ + kDueTolerance;
  for (auto& [ref, due] : timed_destroys_) {
    // Moves the due object to pending_destroys_, which is emptied just below, so it goes this
    // frame. At time 11.99995 a destroy due at 12 already counts, as now is 12.00005.
    if (ref && due <= now) Destroy(*ref);
  }
  std::erase_if(timed_destroys_, [now](const auto& e) { return !e.first || e.second <= now; });
  // Repeats until empty because OnDisable or OnDestroy may request more destroys, and those go in
  // the same frame.
  while (!pending_destroys_.empty()) {
    std::vector<Ref<GameObject>> batch;
    batch.swap(pending_destroys_);
    for (auto& ref : batch) {
      if (ref && !ref->destroyed_) DestroyNow(*ref);
    }
  }
  Compact();
}

void World::DestroyNow(GameObject& object) {
  auto keep = object.shared_from_this();
  object.destroy_pending_ = true;
  for (const auto& c : std::vector<std::shared_ptr<Component>>(object.components_)) DisableComponent(*c);
  for (Transform* child : std::vector<Transform*>(object.transform_.Children())) {
    DestroyNow(child->gameObject());
  }
  for (const auto& c : std::vector<std::shared_ptr<Component>>(object.components_)) {
    if (c->awoken_) Guard(*c, "OnDestroy", &Component::OnDestroy);
    c->destroyed_ = true;
    scheduler_.Cancel(*c);
    for (auto& [type, instance] : instances_) {
      if (instance == c.get()) instance = nullptr;
    }
  }
  object.destroyed_ = true;
  if (Transform* parent = object.transform_.Parent()) {
    parent->DetachChild(&object.transform_);
    object.transform_.SetParentLink(nullptr);
  }
  needs_compact_ = true;
}

void World::Compact() {
  if (!needs_compact_) return;
  needs_compact_ = false;
  ++objects_version_;
  ++components_version_;
  const auto gone = [](const Component* c) { return c->destroyed_; };
  std::erase_if(components_, gone);
  std::erase_if(unstarted_, gone);
  std::erase_if(updaters_, gone);
  std::erase_if(late_updaters_, gone);
  std::erase_if(pending_awake_, gone);
  for (auto& [tag, objects] : tagged_) {
    std::erase_if(objects, [](const GameObject* o) { return o->destroyed_; });
  }
  std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->destroyed_; });
}

// ----- Scenes -----

void World::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = {std::move(name), std::move(builder)};
}

// Only the latest request is kept, so two calls in one frame load the second scene.
void World::LoadScene(int buildIndex) { requested_scene_ = buildIndex; }

std::string World::ActiveSceneName() const {
  auto it = scenes_.find(active_scene_);
  return it == scenes_.end() ? std::string() : it->second.first;
}

void World::ProcessSceneLoad() {
  if (!requested_scene_) return;
  const int index = *requested_scene_;
  requested_scene_.reset();
  auto it = scenes_.find(index);
  if (it == scenes_.end()) {
    log_.Log("Scene with build index " + std::to_string(index) + " couldn't be loaded");
    return;
  }
  Scope scope(*this);
  for (auto& object : std::vector<std::shared_ptr<GameObject>>(objects_)) {
    if (!object->destroyed_ && !object->transform_.Parent() && !object->dont_destroy_on_load_) {
      DestroyNow(*object);
    }
  }
  // Destroys requested by the unloading objects' OnDestroy stay queued: one may name a
  // kept object, which must still go at the end of the next frame.
  Compact();
  active_scene_ = index;
  // What was recorded belonged to the scene that is gone; the new one starts its own.
  StopRecording();
  {
    Build build(*this);
    it->second.second(*this);
  }
  ReleaseSpareRoom();
}

// The menu's lists were sized for its thousand objects; the game scene after it needs a
// fifth of them, and a phone keeps the room only for what it holds.
void World::ReleaseSpareRoom() {
  objects_.shrink_to_fit();
  components_.shrink_to_fit();
  unstarted_.shrink_to_fit();
  updaters_.shrink_to_fit();
  late_updaters_.shrink_to_fit();
  pending_awake_.shrink_to_fit();
  colliders_.shrink_to_fit();
  for (auto& [tag, objects] : tagged_) objects.shrink_to_fit();
  named_ = {};
  typed_ = {};
  ++objects_version_;
  ++components_version_;
}

// ----- Frames -----

void World::StartRecording() {
  const std::uint64_t seed = replay_seed_ ? *replay_seed_ : random_.NextBits();
  replay_seed_.reset();
  random_.Seed(seed);
  recording_ = InputRecording{seed, time_, {}};
  pending_clicks_.clear();
}

std::optional<InputRecording> World::StopRecording() {
  std::optional<InputRecording> recorded = std::move(recording_);
  recording_.reset();
  pending_clicks_.clear();
  return recorded;
}

void World::RecordClick(const std::string& buttonName) {
  if (recording_) pending_clicks_.push_back(buttonName);
}

void World::Tick(float deltaTime) {
  Scope scope(*this);
  if (recording_) {
    if (recording_->frames.size() >= kMaxRecordedFrames) {
      log_.Log("Recording: stopped after " + std::to_string(kMaxRecordedFrames) + " frames");
      StopRecording();
    } else {
      Input::Snapshot seen = input_.Take();
      InputRecording::OnGrid(seen);
      input_.Restore(seen);
      recording_->frames.push_back({deltaTime, seen, std::move(pending_clicks_)});
      pending_clicks_.clear();
    }
  }
  ++frame_count_;
  delta_time_ = deltaTime;
  time_ += static_cast<double>(deltaTime);
  try {
    inbox_.Deliver();
  } catch (const std::exception& e) {
    log_.Log(std::string("Exception while delivering an event: ") + e.what());
  } catch (...) {
    log_.Log("Exception while delivering an event");
  }
  RunStarts();
  RunUpdates(false);
  scheduler_.RunDue(time_ + kDueTolerance);
  RunUpdates(true);
  ProcessDestroys();
  ProcessSceneLoad();
  input_.EndFrame();
}

void World::Advance(float seconds, float step) {
  if (step <= 0.0f) return;
  // The half step absorbs rounding in the clock. For 1 second in steps of 0.25, the tick at 0.75
  // runs (0.875 < 1) and the one at 1.0 does not (1.125), giving 4 ticks.
  const double end = time_ + static_cast<double>(seconds);
  while (time_ + static_cast<double>(step) * 0.5 < end) Tick(step);
}

// ----- Services -----

std::string World::Shape(const std::string& text) const {
  return shaper_ ? shaper_->Shape(text) : text;
}

std::size_t World::InstanceSlot(std::type_index type) const {
  if (auto it = instance_slots_.find(type.name()); it != instance_slots_.end()) return it->second;
  std::size_t slot = 0;
  while (slot < instances_.size() && instances_[slot].first != type) ++slot;
  // A class with no instance yet is remembered too (as past the end): games ask for
  // managers the current scene does not have every frame.
  instance_slots_.emplace(type.name(), slot == instances_.size() ? kNoSlot : slot);
  return slot == instances_.size() ? kNoSlot : slot;
}

Component* World::GetInstance(std::type_index type) const {
  const std::size_t slot = InstanceSlot(type);
  return slot == kNoSlot ? nullptr : instances_[slot].second;
}

void World::SetInstance(std::type_index type, Component* component) {
  const std::size_t slot = InstanceSlot(type);
  if (slot != kNoSlot) {
    instances_[slot].second = component;
    return;
  }
  instances_.emplace_back(type, component);
  instance_slots_.clear();  // the misses remembered may include this class
}

// ----- Physics -----

void World::RegisterCollider(Collider& collider) { colliders_.push_back(&collider); }

void World::UnregisterCollider(Collider& collider) { std::erase(colliders_, &collider); }

std::optional<RaycastHit> World::Raycast(const Vector3& origin, const Vector3& direction,
                                         float maxDistance) const {
  std::optional<RaycastHit> best;
  for (Collider* c : colliders_) {
    if (!c->isActiveAndEnabled()) continue;
    auto hit = c->Raycast(origin, direction, maxDistance);
    // The comparison is strict, so of two hits at equal distance the collider registered first
    // wins.
    if (hit && (!best || hit->distance < best->distance)) best = hit;
  }
  return best;
}

}  // namespace dustup::engine

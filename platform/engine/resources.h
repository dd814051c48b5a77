#pragma once

#include <functional>
#include <map>
#include <string>

namespace dustup::engine {

class GameObject;
class World;

// A model or prefab by resource path. Copying it into a scene runs the factory the
// path was registered with, so every copy is built fresh.
struct Prefab {
  std::string path;
  explicit operator bool() const { return !path.empty(); }
  bool operator==(const Prefab&) const = default;
};

// The resources of a World: factories by path. Scene content registers them.
class Resources {
 public:
  using Factory = std::function<GameObject&(World&)>;

  void Register(const std::string& path, Factory factory) { factories_[path] = std::move(factory); }
  bool Has(const std::string& path) const { return factories_.count(path) > 0; }
  const Factory* Find(const std::string& path) const {
    auto it = factories_.find(path);
    return it == factories_.end() ? nullptr : &it->second;
  }
  // The prefab at a path, or an empty one when nothing is registered there.
  Prefab Load(const std::string& path) const { return Has(path) ? Prefab{path} : Prefab{}; }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace dustup::engine

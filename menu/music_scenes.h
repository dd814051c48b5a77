#pragma once

#include "common/single_instance.h"

namespace dustup {

// Keeps the music player it sits on from the menu into the duel and back, once.
class MusicScenes : public SingleInstance<MusicScenes> {
 public:
  std::string_view ClassName() const override { return "MusicScenes"; }

 protected:
  void AwakeInstance() override { world().DontDestroyOnLoad(gameObject()); }
};

}  // namespace dustup

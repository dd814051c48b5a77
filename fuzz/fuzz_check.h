#pragma once

#include <cstdio>
#include <cstdlib>

namespace dustup::fuzz {

// A property every input must keep. A broken one is a finding like a crash: libFuzzer
// saves the input that broke it.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace dustup::fuzz

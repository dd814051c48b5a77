#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/dustup/command_line.h"

int main(int argc, char** argv) {
  // A transcript piped into another program (tee, a test, a log collector) shows each line
  // as it happens, not when a block fills.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  return dustup::app::RunDustup(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}

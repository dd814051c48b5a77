#include <iostream>
#include <string>
#include <vector>

#include "app/dustup/command_line.h"

int main(int argc, char** argv) {
  return dustup::app::RunDustup(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}

/*
 * Off Windows, arguments pass through as given, output and data names stay unchanged, and no
 * console buffer replaces input.
 */
#include <iostream>

#include "console.h"

namespace ldsgen {

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void binary_output() {}

std::unique_ptr<std::streambuf> console_input() {
  return nullptr;
}

std::string data_name_for_mplus(const std::string& name, std::vector<std::string>*) {
  return name;
}

}  // namespace ldsgen

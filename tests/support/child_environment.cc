/*
 * Prepares the environment strings and the pointer array that a child process is started with.
 */
#include "support/child_environment.h"

extern char** environ;

namespace pelm::testing {

std::vector<std::string> environment_with(const Environment& changes) {
  std::vector<std::string> env;
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string entry(*var);
    // "PATH=/bin" gives the name PATH; an entry without '=' is taken whole, because find then
    // returns npos.
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> out;
  // The pointers go stale if `words` or one of its strings grows later.
  for (std::string& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace pelm::testing

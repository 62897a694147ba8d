/*
 * Sorts an output name by its exact spelling, without asking the file system, and gives the name
 * that messages show.
 */
#include "control/output_target.h"

namespace pelm {

OutputTarget output_target(std::string_view name) {
  if (name.empty() || name == "-" || name == "/dev/stdout") return OutputTarget::kStandardOutput;
  if (name == "/dev/null") return OutputTarget::kDiscard;
  return OutputTarget::kFile;
}

std::string output_name(const std::string& name) {
  return output_target(name) == OutputTarget::kStandardOutput ? "standard output" : name;
}

}  // namespace pelm

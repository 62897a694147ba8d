#include "commands/command.h"

#include "common/error.h"
#include "common/outside_text.h"
#include "commands/session.h"

namespace pelm {

std::optional<CommandOutput> Command::prepare(FileSystem&) { return std::nullopt; }

std::string chosen_calibration(const OptionBinder& options, const std::string& given) {
  return options.given("--calibration") ? given : options.defaults().calibration;
}

namespace {

// What failed and, where the error knows it, what to do: the words of the
// message line.
std::string failure_line(const Error& e) { return e.detail().advice.empty() ? std::string(e.what()) : e.message(); }

}  // namespace

CommandOutput run_on(Command& command, Session& session) {
  CommandOutput result;
  try {
    result.status = command.run(session);
  } catch (const Error& e) {
    // Nothing half-done goes out: a failed command prints only its reason,
    // which may quote a name it was given or what a file holds.
    return {kStatusFailed, "", session.err + "pelm: " + escape_controls(failure_line(e)) + "\n"};
  }
  result.out = std::move(session.out);
  result.err = std::move(session.err);
  return result;
}

}  // namespace pelm

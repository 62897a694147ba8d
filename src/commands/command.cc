#include "commands/command.h"

#include "common/error.h"
#include "common/outside_text.h"
#include "commands/session.h"

namespace pelm {

CommandOutput run_on(Command& command, Session& session) {
  CommandOutput result;
  try {
    result.status = command.run(session);
  } catch (const Error& e) {
    // Nothing half-done goes out: a failed command prints only its reason,
    // which may quote a name it was given or what a file holds.
    return {kStatusFailed, "", session.err + "pelm: " + escape_controls(e.what()) + "\n"};
  }
  result.out = std::move(session.out);
  result.err = std::move(session.err);
  return result;
}

}  // namespace pelm

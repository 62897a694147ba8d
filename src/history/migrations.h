#pragma once

#include <string_view>
#include <vector>

namespace pelm::history {

// The schema's steps, oldest first: the database's user_version counts how
// many it has taken. A step is never changed once released; a change of
// schema is a new step (migrations/NNN_what.sql, added to the build).
const std::vector<std::string_view>& migrations();

}  // namespace pelm::history

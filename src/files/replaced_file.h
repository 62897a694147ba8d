#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace pelm {

// The file `name` in `folder` that a write would replace, if there is one.
// A rename would put the new file in place whatever the old one's bits
// say, so its write protection is checked here, as an in-place write would
// check it; a file that no one may write is refused also for root, whom
// the access check always lets through. Raises pelm::Error naming `shown`:
// 75 for what is no regular file, 70 for a protected one.
std::optional<struct stat> replaced_file(int folder, const std::string& name, const std::string& shown);

// Gives the new file at `fd` the owner, group and permission bits of the
// `old` one it takes the place of. An owner or group the program may not
// give stays its own; members of a group that could not be kept were
// "others" to the old file, so that group gets no more than others had.
void take_over_identity(int fd, const struct stat& old, const std::string& shown);

}  // namespace pelm

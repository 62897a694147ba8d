#pragma once

#include <string>

#include "files/unique_fd.h"

namespace pelm {

// Where a file the program writes goes: the folder it lies in, held open so
// that every later step (the temporary, the rename, the checks) acts on
// that very folder, and the file's name in it.
struct OutputPlace {
  UniqueFd folder;          // an O_PATH descriptor of the folder
  std::string folder_path;  // the same folder as a path, for the exit clean-up
  std::string name;         // no slash; the file may not exist yet
  std::string path() const { return folder_path + "/" + name; }
};

// The place of `path`, found as open() would find it, link by link, with
// one difference: a symbolic link in a world-writable sticky folder (/tmp)
// is followed only when the user or the folder's owner made it, as the
// kernel's protected_symlinks does, whatever this system has set. So a
// link that another user planted where the output was to go never leads
// the write into a file of the link's choosing. A link as the last name is
// followed too: the file it names is the one replaced.
//
// Raises pelm::Error with `what` and the path as the operator gave it: 70
// for a refused link or a folder that may not be searched, 53 for a folder
// that is missing, 75 for a name on the way that is no folder, 40 links
// (a loop), or a path that ends in a folder.
// With `follow_last` false the last name is taken as it is, whatever it
// is: only the folders on the way are followed (for a name that only
// places a family of new files).
OutputPlace output_place(const std::string& path, const std::string& what, bool follow_last = true);

}  // namespace pelm

#pragma once

#include <sys/types.h>

#include <string>

#include "files/output_place.h"
#include "files/unique_fd.h"

namespace pelm {

// A database file that a library opens by name and writes itself (SQLite),
// checked first as every file the program writes is: only a regular file,
// never through a symbolic link that another user planted in a shared
// sticky folder, never one that no one may write (root too). The files the
// library keeps beside it (NAME-wal, NAME-shm, NAME-journal) must be
// regular files where they exist. A file that is not there is made, empty,
// which the library takes for a new database; one that is there is never
// opened here, so that no lock the library holds on it is let go.
//
// Raises pelm::Error with `what` and the path as the operator gave it: 75
// for what is no regular file, 70 for a planted link or a protected file,
// and as output_place() does for the folders on the way.
class DatabaseFile {
 public:
  DatabaseFile(const std::string& path, const std::string& what);

  // The path to give the library: the file itself, no link on the way, so
  // that the library's own refusal of links holds.
  std::string path() const { return place_.path(); }
  // Once the library has opened path(): raises unless the name still
  // leads to the file that was checked, not another put in its place.
  void confirm() const;

 private:
  void check_companions() const;

  OutputPlace place_;
  std::string shown_, what_;
  dev_t device_ = 0;  // the file checked
  ino_t inode_ = 0;
};

}  // namespace pelm

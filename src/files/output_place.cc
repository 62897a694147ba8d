/*
 * Finds the folder and the last name of a path by walking it one name at a time from a folder held
 * open. A queue holds the names still to come: a plain folder is entered, and a link puts the
 * names of its target at the front. The held descriptor and its path in text move together,
 * because both are handed out as the result. A Walk runs once, since the result takes the
 * descriptor away.
 */
#include "files/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>

#include "files/file_errors.h"

namespace pelm {
namespace {

constexpr int kMostLinks = 40;  // as the kernel allows on one path
constexpr std::size_t kLongestLink = 4096;

// The names along `path`; a path that ends in a slash names a folder, which
// the last "." keeps in sight.
std::deque<std::string> names_along(std::string_view path) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // Empty names and "." lead nowhere and are dropped: "/a//./b/" gives a, b and the closing ".".
    if (!name.empty() && name != ".") names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    if (path.empty()) names.emplace_back(".");
  }
  return names;
}

// What protected_symlinks refuses: a link in a sticky folder that anyone
// may write to, made neither by the user nor by the folder's owner.
bool planted(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

UniqueFd open_folder(int at, const char* name) {
  // O_PATH asks for no read permission on the folder. O_NOFOLLOW refuses a link that took the name
  // after it was looked at.
  return UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

class Walk {
 public:
  Walk(const std::string& path, const std::string& what, bool follow_last)
      : path_(path), what_(what), follow_last_(follow_last), left_(names_along(path)) {
    const bool absolute = path.starts_with('/');
    folder_ = open_folder(AT_FDCWD, absolute ? "/" : ".");
    if (!folder_) fail();
    // For an absolute path the text stays empty, so that a file x in the root comes out as "/x"
    // and not "//x".
    if (!absolute) folder_path_.push_back('.');
  }

  OutputPlace run() {
    if (left_.empty()) not_a_regular_file(what_, path_);
    while (!left_.empty()) {
      const std::string name = left_.front();
      left_.pop_front();
      const bool last = left_.empty();
      if (name == ".") {
        if (last) not_a_regular_file(what_, path_);
        // A "." in the middle comes from a link whose target ends in a slash.
        continue;
      }
      if (last && !follow_last_) return {std::move(folder_), folder_path_, name};
      struct stat st{};
      if (::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only the last name may be missing. This covers a link to a file not yet made: the place
        // is then that of its target.
        if (errno == ENOENT && last) return {std::move(folder_), folder_path_, name};
        fail();
      }
      if (S_ISLNK(st.st_mode)) {
        follow(name, st);
      } else if (last) {
        if (S_ISDIR(st.st_mode)) not_a_regular_file(what_, path_);
        return {std::move(folder_), folder_path_, name};  // what it is, the caller decides
      } else {
        enter(name, st);
      }
    }
    not_a_regular_file(what_, path_);  // it ended in ".." or the like: a folder
  }

 private:
  [[noreturn]] void fail() const { raise_errno(kPathFileAccessError, what_, shown_path(path_)); }
  [[noreturn]] void fail(int err) const {
    // raise_errno() takes its reason from errno.
    errno = err;
    fail();
  }

  void enter(const std::string& name, const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) fail(ENOTDIR);
    UniqueFd next = open_folder(folder_.get(), name.c_str());
    if (!next) fail();
    folder_ = std::move(next);
    // ".." is entered like any other name, from the folder held, and stays in the text as it is.
    folder_path_.append(1, '/').append(name);
  }

  void follow(const std::string& name, const struct stat& link) {
    struct stat here{};
    if (::fstat(folder_.get(), &here) != 0) fail();
    if (planted(here, link)) {
      throw file_error(kPermissionDenied, what_, shown_path(path_),
                       "the way there is a symbolic link that another user made in a shared folder");
    }
    // Counted over the whole walk, so a loop ends: 40 links pass and the next one fails.
    if (++links_ > kMostLinks) fail(ELOOP);
    char target[kLongestLink];
    const ssize_t n = ::readlinkat(folder_.get(), name.c_str(), target, sizeof target);
    if (n < 0) fail();
    // A target that fills the buffer may have been cut short, so it is not followed.
    if (n == 0 || static_cast<std::size_t>(n) == sizeof target) fail(n == 0 ? ENOENT : ENAMETOOLONG);
    const std::string_view to(target, static_cast<std::size_t>(n));
    std::deque<std::string> names = names_along(to);
    // With "link/c" and a link to "a/b", the queue becomes a, b, c. A relative target starts from
    // the folder that holds the link, which is the one already open.
    left_.insert(left_.begin(), names.begin(), names.end());
    if (to.starts_with('/')) {
      folder_ = open_folder(AT_FDCWD, "/");
      if (!folder_) fail();
      folder_path_.clear();
    }
  }

  // References to the caller's strings, which must outlive the Walk.
  const std::string& path_;
  const std::string& what_;
  bool follow_last_;
  std::deque<std::string> left_;
  UniqueFd folder_;
  std::string folder_path_;
  int links_ = 0;
};

}  // namespace

OutputPlace output_place(const std::string& path, const std::string& what, bool follow_last) {
  return Walk(path, what, follow_last).run();
}

}  // namespace pelm

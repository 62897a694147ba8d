#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/error.h"
#include "files/temporary_file.h"
#include "services/file_system.h"

namespace pelm {

// An OutputFile on a TemporaryFile. It takes the place of `target` (a name
// in the temporary's folder) and commit() returns `given`, the name as it
// was asked for; or, with `names`, it takes the first of them that is free
// and returns that. Errors name the file as `shown`. A failed output is
// finished: its temporary goes at once, and any further use raises the
// same error again.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(std::unique_ptr<TemporaryFile> temporary, std::string target, std::string given, std::string shown,
                  std::optional<NewFileNames> names);
  ~PosixOutputFile() override = default;
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  void write(std::string_view bytes) override;
  std::string commit() override;
  std::string temporary_path() const override { return temporary_ ? temporary_->path() : std::string(); }

 private:
  void flush();
  std::string take_a_new_name();
  [[noreturn]] void fail(int err, int fallback);
  [[noreturn]] void fail(int code, std::string reason);
  Error failure() const;
  void require_usable() const;

  std::unique_ptr<TemporaryFile> temporary_;  // none once committed or failed
  std::string target_;
  std::string given_;
  std::string shown_;
  std::optional<NewFileNames> names_;
  std::string pending_;
  int failure_ = 0;
  std::string reason_;  // the system's words for failure_
};

}  // namespace pelm

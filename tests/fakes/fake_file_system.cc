/*
 * Keeps files as strings in a map and raises the errors a test has set up. Replacing and numbered
 * output is gathered in the file object and enters the map at commit, while appended lines land
 * there at once. Both kinds of writer hold a reference to the file system and share its write
 * counter, so the file system must outlive them.
 */
#include "fakes/fake_file_system.h"

#include "common/error.h"
#include "fakes/string_lines.h"

namespace pelm {

class FakeAppendingFile : public AppendingFile {
 public:
  FakeAppendingFile(FakeFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  void append_line(std::string_view text) override {
    // The counter moves before the comparison, so the first write is number 1 and a
    // `fail_write_at` of 0 never matches. Only the write with that exact number fails; later ones
    // go through.
    if (++fs_.writes_ == fs_.fail_write_at) throw Error(fs_.fail_write_code);
    fs_.files[name_] += std::string(text) + "\n";
  }

 private:
  FakeFileSystem& fs_;
  std::string name_;
};

class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeFileSystem& fs, std::string name, std::optional<NewFileNames> names = std::nullopt)
      : fs_(fs), name_(std::move(name)), names_(std::move(names)) {
    ++fs_.temporaries_;
  }
  // A file dropped without a commit gives back its count here; a committed one already did so in
  // commit().
  ~FakeOutputFile() override {
    fs_.files.erase(temporary_path());
    if (!committed_) --fs_.temporaries_;
  }
  void write(std::string_view bytes) override {
    if (++fs_.writes_ == fs_.fail_write_at) throw Error(fs_.fail_write_code);
    content_ += bytes;
  }
  std::string commit() override {
    if (fs_.fail_commit) throw Error(*fs_.fail_commit);
    // A numbered name is picked at commit, not at creation, so files added in between are stepped
    // over. With numbers 1 and 2 taken, number 3 is used, or the commit fails if `tries` is 2.
    const std::string name = names_ ? free_name() : name_;
    const auto by_path = fs_.files.find(temporary_path());
    fs_.files[name] = by_path == fs_.files.end() ? content_ : by_path->second;
    committed_ = true;
    --fs_.temporaries_;
    return name;
  }
  std::string temporary_path() const override { return "." + (names_ ? names_->family : name_) + ".tmp"; }

 private:
  std::string free_name() const {
    for (int number = 1; number <= names_->tries; ++number) {
      std::string name = names_->name_for(number);
      if (!fs_.files.contains(name)) return name;
    }
    throw Error(kPathFileAccessError);
  }

  FakeFileSystem& fs_;
  std::string name_;
  std::optional<NewFileNames> names_;
  std::string content_;
  bool committed_ = false;
};

std::unique_ptr<InputFile> FakeFileSystem::open_for_reading(const std::string& name) {
  if (fail_open) throw Error(*fail_open);
  const auto it = files.find(name);
  if (it == files.end()) throw Error(kFileNotFound);
  return std::make_unique<StringLines>(it->second, block_size);
}

std::unique_ptr<OutputFile> FakeFileSystem::create_replacing(const std::string& name) {
  if (fail_create) throw Error(*fail_create);
  return std::make_unique<FakeOutputFile>(*this, name);
}

std::unique_ptr<OutputFile> FakeFileSystem::create_new(const NewFileNames& names) {
  if (fail_create) throw Error(*fail_create);
  return std::make_unique<FakeOutputFile>(*this, "", names);
}

std::unique_ptr<AppendingFile> FakeFileSystem::create_appending(const std::string& name, Existing existing) {
  if (fail_create) throw Error(*fail_create);
  if (existing == Existing::kRefuse && files.contains(name)) throw Error(kPathFileAccessError);
  // Indexing creates a missing entry, so the file exists, empty, before its first line.
  if (existing != Existing::kKeep) files[name].clear();
  return std::make_unique<FakeAppendingFile>(*this, name);
}

}  // namespace pelm

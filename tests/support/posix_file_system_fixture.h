/*
 * Gives each test a PosixFileSystem on a temporary folder of its own. put, bytes_of and names
 * reach the folder through the standard library, so a test can set up and check files
 * independently of the class under test; read_all goes through files_ instead.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/posix_file_system.h"
#include "support/unprivileged_scope.h"

namespace pelm {

namespace fs = std::filesystem;

constexpr std::size_t kWholeLine = std::size_t{1} << 30;

// A fresh folder for each test, removed afterwards.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-files-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real folder's path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    files_ = std::make_unique<PosixFileSystem>(folder_.string());
  }
  void TearDown() override {
    // A test may have taken rights away from the folder; without them remove_all could not empty
    // it.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }

  void put(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // put returns.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string bytes_of(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<std::string> read_all(const std::string& name) {
    auto in = files_->open_for_reading(name);
    std::vector<std::string> lines;
    while (!in->at_end()) lines.push_back(in->read_line(kWholeLine));
    return lines;
  }

  fs::path folder_;
  std::unique_ptr<PosixFileSystem> files_;
};

}  // namespace pelm

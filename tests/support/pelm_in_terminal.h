#pragma once

// build/pelm in a tmux pane of its own, started in a fresh folder that
// holds the help file, for tests that read what the operator reads.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace pelm::testing {

class PelmInTerminal : public ::testing::Test {
 protected:
  static constexpr auto kGenerous = std::chrono::seconds(15);

  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = std::filesystem::temp_directory_path() / "pelm_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::copy_file(std::filesystem::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir_ / "pelminfo.doc");
  }
  void TearDown() override {
    pelm_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  static std::string pelm_binary() { return std::string(PELM_BINARY_DIR) + "/pelm"; }

  // `command` runs as given; start() puts the program in front of `args`.
  void run(const std::vector<std::string>& command, TmuxSession::Setup setup = {}) {
    setup.working_dir = dir_;
    pelm_ = std::make_unique<TmuxSession>(command, setup);
  }
  void start(std::vector<std::string> args, TmuxSession::Setup setup = {}) {
    args.insert(args.begin(), pelm_binary());
    run(args, std::move(setup));
  }
  static TmuxSession::Setup rows(int height) {
    TmuxSession::Setup setup;
    setup.height = height;
    return setup;
  }

  // Through the title screen to the menu.
  void to_menu() {
    ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm_->capture();
    pelm_->type(" ");
    ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  }
  void choose(const std::string& entry) {
    pelm_->type(entry);
    pelm_->press("Enter");
  }
  // From the menu: the program ends, and ends well.
  void end_program() {
    choose("6");
    EXPECT_EQ(pelm_->wait_exit(kGenerous), 0);
  }
  // From a page that waits for Return: back to the menu, then the end.
  void return_and_end() {
    pelm_->press("Enter");
    ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
    end_program();
  }
  // Row `r` (from 0) with every character beyond ASCII as '?'.
  std::string row(int r) const {
    std::string out;
    for (char32_t c : pelm_->row(r)) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
  }
  // The rows from `first` (from 0) to the end, joined by spaces.
  std::string rows_from(int first) const {
    std::string text;
    for (int r = first; r < 60; ++r) {
      const std::string line = row(r);
      if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    }
    return text;
  }
  std::vector<std::string> lines_of(const std::filesystem::path& file) const {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int lines_of_frame_file() const { return static_cast<int>(lines_of(dir_ / "PELM.DAT").size()); }

  std::filesystem::path dir_;
  std::unique_ptr<TmuxSession> pelm_;
};

}  // namespace pelm::testing

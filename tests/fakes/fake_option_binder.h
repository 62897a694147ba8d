#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/command.h"

namespace pelm {

// The command line as a test gives it: the values of the options by their
// first name, put where the code bound them once bound.
class FakeOptionBinder final : public OptionBinder {
 public:
  explicit FakeOptionBinder(std::map<std::string, std::string> given, Options defaults = {})
      : given_(std::move(given)), defaults_(std::move(defaults)) {}

  void value(const std::string& names, std::string& into, const std::string&, const std::string&,
             const std::string&) override {
    const std::string name = first_name(names);
    bound_.insert(name);
    if (const auto it = given_.find(name); it != given_.end()) into = it->second;
  }
  void values(const std::string& names, std::vector<std::string>& into, const std::string&,
              const std::string&) override {
    const std::string name = first_name(names);
    bound_.insert(name);
    if (const auto it = given_.find(name); it != given_.end()) into = {it->second};
  }
  void flag(const std::string& names, bool& into, const std::string&) override {
    const std::string name = first_name(names);
    bound_.insert(name);
    into = given_.contains(name);
  }
  void arguments(const std::string&, std::vector<std::string>&, const std::string&) override {}
  // Only what was bound counts as given, as on a real line.
  bool given(const std::string& name) const override { return bound_.contains(name) && given_.contains(name); }
  const Options& defaults() const override { return defaults_; }

 private:
  static std::string first_name(const std::string& names) { return names.substr(0, names.find(',')); }
  std::map<std::string, std::string> given_;
  Options defaults_;
  std::set<std::string> bound_;
};

}  // namespace pelm

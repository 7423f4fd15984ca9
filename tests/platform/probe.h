#pragma once
// Helpers for driving the stand-in child program (probe_child.cpp) from the platform tests.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace probe {

// The stand-in's file name on this platform, and its path beside the running test program.
std::string file_name();
std::filesystem::path program();

// Sets an environment variable (UTF-8, also on Windows) for the object's lifetime.
using ScopedVariable = testing_support::ScopedEnv;

// What one run of the stand-in recorded.
struct Record {
  std::vector<std::string> args;
  std::string exe;
  std::string streams;  // "<stdin> <stdout> <stderr>", each null, pipe, other or none
  std::string console;  // Windows only: "window" or "no-window"
  std::optional<std::string> stdin_data;
};

// Tells the children started in the object's lifetime how to act and where to record.
class Session {
 public:
  Session(const std::filesystem::path& record, const std::string& modes);
  const std::filesystem::path& record_path() const { return record_; }
  // The record, once the stand-in has finished writing it; nothing if it never appears within
  // the bound.
  std::optional<Record> read(std::chrono::seconds bound = std::chrono::seconds(30)) const;

 private:
  std::filesystem::path record_;
  ScopedVariable record_variable_;
  ScopedVariable mode_variable_;
};

void sleep_briefly();

// Repeats check every few milliseconds until it holds or the bound has passed.
template <typename Check>
bool eventually(Check check, std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    sleep_briefly();
  }
  return true;
}

std::string read_whole(const std::filesystem::path& path);

}  // namespace probe

#pragma once
// Another local user for the tests that are about what other users can see: the tests run as
// root, and setpriv runs a real command as the unprivileged user 65534 (nobody).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/process.h"

namespace testing_support {

inline constexpr unsigned kOtherUser = 65534;

inline bool can_be_other_user() { return ::geteuid() == 0; }

// The command line that runs `args` as the other user.
inline std::vector<std::string> as_other_user(std::vector<std::string> args) {
  std::vector<std::string> all{"--reuid=" + std::to_string(kOtherUser), "--regid=" + std::to_string(kOtherUser),
                               "--clear-groups", "--"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Runs the command as the other user; its standard output, or nothing when it failed.
inline std::optional<std::string> run_as_other_user(std::vector<std::string> args) {
  orbe::platform::SpawnRequest request;
  request.program = "setpriv";
  request.args = as_other_user(std::move(args));
  request.stdin_mode = orbe::platform::StdinMode::Null;
  request.stderr_mode = orbe::platform::OutputMode::Null;
  auto run = orbe::platform::run_captured(request);
  auto* done = std::get_if<orbe::platform::CapturedRun>(&run);
  if (done == nullptr || done->exit_code != 0) return std::nullopt;
  return done->output;
}

// A copy, in `folder` (which the other user can enter), of a program of the build, for the other
// user to run: the build itself may lie in a folder only root can enter, as a checkout in a
// private temporary folder does.
inline std::string copy_for_other_user(const std::filesystem::path& program, const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / program.filename();
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy.string();
}

// Whether the other user can read the file (a real `cat` run as that user).
inline bool other_user_reads(const std::filesystem::path& file) {
  return run_as_other_user({"cat", file.string()}).has_value();
}

// The permission bits of a file or folder (not following a link).
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

// Sets the process's umask for a scope.
struct ScopedUmask {
  mode_t previous;
  explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
};

}  // namespace testing_support

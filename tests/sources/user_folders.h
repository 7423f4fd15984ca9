#pragma once
// A private set of user folders for one test: the roaming data folder (APPDATA on Windows,
// XDG_CONFIG_HOME elsewhere) and the profile folder (USERPROFILE / HOME) point into a fresh
// temporary folder, so the registry, the cache and the key file of a test are its own.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace testing_support {

#ifdef _WIN32
inline constexpr const char* kRoamingVariable = "APPDATA";
inline constexpr const char* kProfileVariable = "USERPROFILE";
#else
inline constexpr const char* kRoamingVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kProfileVariable = "HOME";
#endif

struct UserFolders {
  TempDir root;
  std::filesystem::path roaming = root / "roaming";
  std::filesystem::path profile = root / "profile";
  ScopedEnv roaming_env{kRoamingVariable, roaming.string()};
  ScopedEnv profile_env{kProfileVariable, profile.string()};

  std::filesystem::path app_folder() const { return roaming / "orbe-app"; }
  std::filesystem::path registry() const { return app_folder() / "playlists.txt"; }
  std::filesystem::path cache() const { return app_folder() / "cache"; }
};

// No roaming and no profile folder at all, and the working directory in a fresh folder: the
// registry and the cache fall back to relative paths there. Restores everything at the end.
struct NoUserFolders {
  TempDir root;
  std::filesystem::path previous_cwd = std::filesystem::current_path();
#ifdef _WIN32
  ScopedEnv roaming_env{"APPDATA", std::nullopt};
  ScopedEnv profile_env{"USERPROFILE", std::nullopt};
#else
  ScopedEnv roaming_env{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv profile_env{"HOME", std::nullopt};
#endif
  NoUserFolders() { std::filesystem::current_path(root.path()); }
  ~NoUserFolders() { std::filesystem::current_path(previous_cwd); }
  NoUserFolders(const NoUserFolders&) = delete;
  NoUserFolders& operator=(const NoUserFolders&) = delete;
};

}  // namespace testing_support

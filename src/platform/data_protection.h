#pragma once
// Protecting a secret for the current user: CryptProtectData on Windows; on Linux an authenticated
// cipher (libsodium secretbox) with a random per-user key kept in a 0600 file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbe {

namespace platform {

// Text that begins every protected field written on this platform; says which scheme wrote it.
const char* protection_marker();

// The markers of every scheme, this platform's and the others': a field carrying one that is not
// ours was protected elsewhere and cannot be opened here.
inline constexpr const char* kProtectionMarkers[] = {"dpapi:", "sbox1:"};

// Protects bytes; nothing on failure. key_folder is where the Linux key file lives (ignored on
// Windows), normally the registry's folder.
std::optional<std::vector<std::uint8_t>> protect_bytes(const std::vector<std::uint8_t>& plain,
                                                       const std::filesystem::path& key_folder);
// Unprotects bytes written by protect_bytes; nothing when they cannot be (tampered, other user).
std::optional<std::vector<std::uint8_t>> unprotect_bytes(const std::vector<std::uint8_t>& sealed,
                                                         const std::filesystem::path& key_folder);

// What start-up finds at the key's place (always Usable on Windows, which keeps no key file).
struct KeyCheck {
  enum class State { Missing, Usable, Unusable } state = State::Missing;
  std::string problem;     // Unusable: what is wrong with it, in Portuguese ("é uma pasta")
  bool tightened = false;  // it was open to other users and is now the user's alone (0600)
};
KeyCheck check_protection_key(const std::filesystem::path& key_folder);

// Moves an unusable key out of the way under a new name beside it (never deletes it: what was
// sealed under it may still be opened by putting it back). The new name, or nothing.
std::optional<std::filesystem::path> set_aside_protection_key(const std::filesystem::path& key_folder);

// Makes a key when there is none; true when a usable key is there afterwards.
bool ensure_protection_key(const std::filesystem::path& key_folder);

}  // namespace platform

}  // namespace orbe

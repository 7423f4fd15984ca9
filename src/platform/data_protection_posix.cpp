#include "platform/data_protection.h"

// Placeholder until data protection lands.
namespace platform {
const char* protection_marker() { return "sbox1:"; }
std::optional<std::vector<std::uint8_t>> protect_bytes(const std::vector<std::uint8_t>&, const std::filesystem::path&) {
  return std::nullopt;
}
std::optional<std::vector<std::uint8_t>> unprotect_bytes(const std::vector<std::uint8_t>&, const std::filesystem::path&) {
  return std::nullopt;
}
}  // namespace platform

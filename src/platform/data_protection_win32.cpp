// Protected fields on Windows: the Data Protection API, which ties a blob to the current user's
// logon credentials. Nothing of ours is kept on disk.
#include <windows.h>
// wincrypt.h after windows.h
#include <wincrypt.h>

#include "platform/data_protection.h"

namespace orbe {

namespace platform {
namespace {

DATA_BLOB blob_of(const std::vector<std::uint8_t>& bytes) {
  // Never a null pointer, even for no bytes: not every implementation accepts one.
  static BYTE nothing = 0;
  DATA_BLOB blob{};
  blob.cbData = static_cast<DWORD>(bytes.size());
  // The API takes a non-const pointer but only reads the input.
  blob.pbData = bytes.empty() ? &nothing : const_cast<BYTE*>(bytes.data());
  return blob;
}

std::vector<std::uint8_t> take_blob(DATA_BLOB& blob) {
  std::vector<std::uint8_t> bytes(blob.pbData, blob.pbData + blob.cbData);
  if (blob.pbData != nullptr) {
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
  return bytes;
}

}  // namespace

const char* protection_marker() { return "dpapi:"; }

std::optional<std::vector<std::uint8_t>> protect_bytes(const std::vector<std::uint8_t>& plain,
                                                       const std::filesystem::path&) {
  if (plain.size() > 0x7FFFFFFF) return std::nullopt;
  DATA_BLOB in = blob_of(plain);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Orbe", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  return take_blob(out);
}

std::optional<std::vector<std::uint8_t>> unprotect_bytes(const std::vector<std::uint8_t>& sealed,
                                                         const std::filesystem::path&) {
  if (sealed.empty() || sealed.size() > 0x7FFFFFFF) return std::nullopt;
  DATA_BLOB in = blob_of(sealed);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return take_blob(out);
}

KeyCheck check_protection_key(const std::filesystem::path&) { return KeyCheck{KeyCheck::State::Usable, {}, false}; }

std::optional<std::filesystem::path> set_aside_protection_key(const std::filesystem::path&) { return std::nullopt; }

bool ensure_protection_key(const std::filesystem::path&) { return true; }

}  // namespace platform

}  // namespace orbe

// Protected fields on Linux: libsodium's secretbox (XSalsa20-Poly1305) under a random key that
// belongs to the user. The key lives in a file readable only by its owner (0600) in the key
// folder; it is made on first use. A sealed field is the 24-byte nonce followed by the box.
#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/data_protection.h"
#include "platform/process.h"

namespace orbe {

namespace platform {
namespace {

constexpr const char* kKeyFileName = "secret.key";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
  Key bytes{};
  bool present = false;
  KeyHolder() = default;
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  ~KeyHolder() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool read_exactly(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_exactly(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

enum class KeyRead { Found, Missing, Unusable };

// Reads the key file; a file that is not a regular file of exactly the key's size is unusable
// (never replaced: fields sealed under it would be lost for good).
KeyRead read_key(const std::filesystem::path& file, KeyHolder& key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::size_t>(info.st_size) == key.bytes.size() &&
            read_exactly(fd, key.bytes.data(), key.bytes.size());
  ::close(fd);
  key.present = ok;
  return ok ? KeyRead::Found : KeyRead::Unusable;
}

// Publishes a complete key file under its final name without ever replacing an existing one, so
// that concurrent first uses (threads or processes) all end up with the same key: the key is
// written to a private temporary file, then hard-linked to the final name, which fails when
// another writer got there first.
bool publish_key_file(const std::filesystem::path& temp, const std::filesystem::path& file) {
  if (::link(temp.c_str(), file.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  // Folders on file systems without hard links: an exclusive rename does the same.
  return ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
}

bool load_key(const std::filesystem::path& folder, bool create, KeyHolder& key) {
  if (folder.empty()) return false;
  const auto file = folder / kKeyFileName;
  const KeyRead first = read_key(file, key);
  if (first != KeyRead::Missing || !create) return first == KeyRead::Found;

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  KeyHolder fresh;
  randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
  const std::string suffix = std::to_string(::getpid()) + "-" + std::to_string(randombytes_random());
  const auto temp = folder / ("." + std::string(kKeyFileName) + "." + suffix);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = write_exactly(fd, fresh.bytes.data(), fresh.bytes.size()) && ::fsync(fd) == 0;
  ::close(fd);
  const bool published = written && publish_key_file(temp, file);
  ::unlink(temp.c_str());
  if (published) {
    key.bytes = fresh.bytes;
    key.present = true;
    return true;
  }
  // Someone else published first (or publishing failed): whatever is there now is the key.
  return read_key(file, key) == KeyRead::Found;
}

}  // namespace

KeyCheck check_protection_key(const std::filesystem::path& key_folder) {
  KeyCheck check;
  if (key_folder.empty()) return check;
  const auto file = key_folder / kKeyFileName;
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return check;
    check.state = KeyCheck::State::Unusable;
    check.problem = "não pode ser examinada (" + os_error_description(errno) + ")";
    return check;
  }
  check.state = KeyCheck::State::Unusable;
  if (S_ISDIR(info.st_mode)) {
    check.problem = "é uma pasta";
    return check;
  }
  if (S_ISLNK(info.st_mode)) {
    check.problem = "é um link simbólico";
    return check;
  }
  if (!S_ISREG(info.st_mode)) {
    check.problem = "não é um arquivo comum";
    return check;
  }
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
    check.tightened = ::chmod(file.c_str(), info.st_mode & 0700) == 0;
  if (static_cast<std::size_t>(info.st_size) != crypto_secretbox_KEYBYTES) {
    check.problem =
        "tem " + std::to_string(info.st_size) + " bytes em vez de " + std::to_string(crypto_secretbox_KEYBYTES);
    return check;
  }
  KeyHolder key;
  if (read_key(file, key) != KeyRead::Found) {
    check.problem = "não pode ser lida (" + os_error_description(errno) + ")";
    return check;
  }
  check.state = KeyCheck::State::Usable;
  return check;
}

std::optional<std::filesystem::path> set_aside_protection_key(const std::filesystem::path& key_folder) {
  if (key_folder.empty()) return std::nullopt;
  const auto file = key_folder / kKeyFileName;
  for (int n = 1; n < 100; ++n) {
    const auto target = key_folder / (std::string(kKeyFileName) + ".danificada-" + std::to_string(n));
    // Never over something already there: an earlier damaged key is kept too.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool ensure_protection_key(const std::filesystem::path& key_folder) {
  if (!sodium_ready()) return false;
  KeyHolder key;
  return load_key(key_folder, true, key);
}

const char* protection_marker() { return "sbox1:"; }

std::optional<std::vector<std::uint8_t>> protect_bytes(const std::vector<std::uint8_t>& plain,
                                                       const std::filesystem::path& key_folder) {
  if (!sodium_ready()) return std::nullopt;
  KeyHolder key;
  if (!load_key(key_folder, true, key)) return std::nullopt;
  std::vector<std::uint8_t> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  if (crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), sealed.data(),
                            key.bytes.data()) != 0)
    return std::nullopt;
  return sealed;
}

std::optional<std::vector<std::uint8_t>> unprotect_bytes(const std::vector<std::uint8_t>& sealed,
                                                         const std::filesystem::path& key_folder) {
  constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (sealed.size() < overhead || !sodium_ready()) return std::nullopt;
  KeyHolder key;
  if (!load_key(key_folder, false, key)) return std::nullopt;
  std::vector<std::uint8_t> plain(sealed.size() - overhead);
  if (crypto_secretbox_open_easy(plain.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                 sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), key.bytes.data()) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace platform

}  // namespace orbe

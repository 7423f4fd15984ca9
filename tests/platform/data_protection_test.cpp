/*
 * Seals sample texts with platform::protect_bytes and opens them with platform::unprotect_bytes,
 * expecting the same bytes back, or an empty optional when the blob was changed, cut short or
 * sealed under another key. Both calls take a folder, which outside Windows holds the key in
 * secret.key, made by the first sealing. The tests that seal therefore work in a TempDir of their
 * own, so that no key passes from one to the next. The DataProtectionPosix tests, built only
 * outside Windows, look at the key file itself: its mode and size, its reuse, what happens when it
 * is damaged, and its creation by several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/data_protection.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace orbe;

using testing_support::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An empty needle counts as not found. std::search would report it at the very start, which would
// make this true for every non-empty haystack.
bool contains(const Bytes& haystack, const Bytes& needle) {
  return !needle.empty() &&
         std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(DataProtection, MarkerCannotBeginAnAddressOrSplitARegistryLine) {
  const std::string marker = platform::protection_marker();
  EXPECT_FALSE(marker.empty());
  EXPECT_EQ(marker.find('|'), std::string::npos);
  // rfind with position 0 can match only at the start, so the result is 0 exactly when the marker
  // begins with "http"; a match further in does not count.
  EXPECT_NE(marker.rfind("http", 0), 0u);
}

TEST(DataProtection, RoundTripsAndHidesTheText) {
  TempDir dir;
  const std::string samples[] = {
      "http://servidor.exemplo:8080/get.php?username=joao&password=s3nh4&type=m3u_plus&output=m3u8",
      "https://exemplo.com/lista çãõ ✓ 😀.m3u8",
      "",
      std::string(64 * 1024, 'a'),
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.substr(0, 40));
    const Bytes plain = bytes_of(sample);
    const auto sealed = platform::protect_bytes(plain, dir.path());
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(contains(*sealed, bytes_of("s3nh4")));
    // For the empty sample this means that the blob itself must not be empty: even no text at all
    // has to leave something to open.
    EXPECT_NE(*sealed, plain);
    const auto opened = platform::unprotect_bytes(*sealed, dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
  }
}

TEST(DataProtection, TamperedOrTruncatedBlobGivesNothing) {
  TempDir dir;
  const auto sealed = platform::protect_bytes(bytes_of("http://x/get.php?username=u&password=p"), dir.path());
  ASSERT_TRUE(sealed);
  // The untouched blob opens in this folder, so the refusals below come from the changes made to
  // it and not from a missing key.
  ASSERT_TRUE(platform::unprotect_bytes(*sealed, dir.path()));

#ifdef _WIN32
  // A data protection blob begins with fields that its signature does not cover (provider,
  // description, algorithm ids), laid out differently by Windows and Wine; the encrypted data
  // and the signature come last.
  const std::size_t first_checked = sealed->size() * 3 / 4;
#else
  const std::size_t first_checked = 0;  // nonce, tag and cipher text are all covered
#endif
  for (std::size_t i = first_checked; i < sealed->size(); ++i) {
    Bytes tampered = *sealed;
    // Flips the lowest bit of one byte, in a fresh copy each time, so every blob tried differs
    // from the good one in a single bit.
    tampered[i] ^= 0x01;
    EXPECT_FALSE(platform::unprotect_bytes(tampered, dir.path())) << "byte " << i;
  }
  // Tries each proper prefix, from no bytes at all up to one byte short of the whole blob.
  for (std::size_t length = 0; length < sealed->size(); ++length) {
    const Bytes cut(sealed->begin(), sealed->begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(platform::unprotect_bytes(cut, dir.path())) << "length " << length;
  }
#ifndef _WIN32
  Bytes longer = *sealed;
  longer.push_back(0);
  EXPECT_FALSE(platform::unprotect_bytes(longer, dir.path()));
#endif
  EXPECT_FALSE(platform::unprotect_bytes(bytes_of("not a protected blob at all, just text"), dir.path()));
}

TEST(DataProtection, SealingTheSameTextTwiceGivesDifferentBlobs) {
  TempDir dir;
  const Bytes plain = bytes_of("http://x/a.m3u");
  const auto a = platform::protect_bytes(plain, dir.path());
  const auto b = platform::protect_bytes(plain, dir.path());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // Compares an optional with plain bytes: an empty optional is unequal to any value, so a failed
  // opening fails here too.
  EXPECT_EQ(platform::unprotect_bytes(*b, dir.path()), plain);
}

#ifndef _WIN32

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(DataProtectionPosix, KeyFileIsMadeOnFirstUsePrivateAndThenKept) {
  TempDir dir;
  const auto folder = dir / "a" / "b" / "orbe-app";  // missing parents are created
  const auto sealed = platform::protect_bytes(bytes_of("segredo"), folder);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"secret.key"});  // no temporary left behind
  const auto key = folder / "secret.key";
  struct stat info {};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);

  const std::string first_key = testing_support::read_file(key);
  ASSERT_TRUE(platform::protect_bytes(bytes_of("outro"), folder));
  EXPECT_EQ(testing_support::read_file(key), first_key);
  // The first blob still opens after a second sealing, which holds only if that sealing used the
  // key already there.
  EXPECT_EQ(platform::unprotect_bytes(*sealed, folder), bytes_of("segredo"));
}

TEST(DataProtectionPosix, BlobSealedUnderAnotherKeyGivesNothing) {
  TempDir dir;
  const auto sealed = platform::protect_bytes(bytes_of("http://x/?password=p"), dir / "mine");
  ASSERT_TRUE(sealed);
  // Another user's folder, with a key of its own.
  ASSERT_TRUE(platform::protect_bytes(bytes_of("x"), dir / "theirs"));
  EXPECT_FALSE(platform::unprotect_bytes(*sealed, dir / "theirs"));
  // A folder without a key: nothing, and opening never makes a key.
  EXPECT_FALSE(platform::unprotect_bytes(*sealed, dir / "none"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none" / "secret.key"));
  // The key replaced (a copied or restored folder): the old fields are lost, not misread.
  testing_support::write_file(dir / "mine" / "secret.key", std::string(32, 'k'));
  EXPECT_FALSE(platform::unprotect_bytes(*sealed, dir / "mine"));
}

TEST(DataProtectionPosix, UnusableKeyFileIsLeftAloneAndNothingIsSealed) {
  TempDir dir;
  // Lengths 0, 5 and 33: none is the 32 bytes of a key, and the last is too long by just one.
  const std::string damaged[] = {"", "short", std::string(33, 'k')};
  for (const auto& content : damaged) {
    SCOPED_TRACE(content.size());
    testing_support::write_file(dir / "orbe-app" / "secret.key", content);
    EXPECT_FALSE(platform::protect_bytes(bytes_of("x"), dir / "orbe-app"));
    // The damaged file must keep its content: replacing it with a new key would make blobs sealed
    // under the earlier one impossible to open.
    EXPECT_EQ(testing_support::read_file(dir / "orbe-app" / "secret.key"), content);
  }
  // A folder where the key should be.
  std::filesystem::create_directories(dir / "other" / "secret.key");
  EXPECT_FALSE(platform::protect_bytes(bytes_of("x"), dir / "other"));
  // A key folder that cannot be made (a file is in the way).
  testing_support::write_file(dir / "file", "x");
  EXPECT_FALSE(platform::protect_bytes(bytes_of("x"), dir / "file"));
  EXPECT_FALSE(platform::protect_bytes(bytes_of("x"), ""));
}

TEST(DataProtectionPosix, ConcurrentFirstUsesAgreeOnOneKey) {
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const auto folder = dir / "orbe-app";
    constexpr int kThreads = 12;
    // Sized before the threads start, so each one writes only its own element and the vector never
    // reallocates under them.
    std::vector<std::optional<Bytes>> sealed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] { sealed[i] = platform::protect_bytes(bytes_of("t" + std::to_string(i)), folder); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      ASSERT_TRUE(sealed[i]) << i;
      // Opened only after all threads have ended, with the key that stayed on disk. A thread that
      // had sealed under a key of its own, later replaced by another thread's, would fail here.
      EXPECT_EQ(platform::unprotect_bytes(*sealed[i], folder), bytes_of("t" + std::to_string(i))) << i;
    }
    EXPECT_EQ(names_in(folder), std::set<std::string>{"secret.key"});
  }
}

#endif

}  // namespace

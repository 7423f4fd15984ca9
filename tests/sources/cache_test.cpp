// Cache keys and file names, the cache folder, and the curl config that carries the address.
#include "sources/cache.h"
#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include "sources/text.h"
#include "user_folders.h"

using namespace orbe;

namespace {

using testing_support::NoUserFolders;
using testing_support::UserFolders;

TEST(CacheKey, MatchesSipHash13OverTheTextAndFF) {
  // Reference values from an independent implementation; the lengths straddle the 8-byte blocks
  // (the 0xFF byte completes a block at 7 bytes of text).
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"abc", "ef09e0f4895a251d"},
      {"", "30406ea523c53def"},
      {"a", "719b50b9a4f0e9f3"},
      {"abcdefg", "2295ef44bd078ae9"},
      {"abcdefgh", "5cd7657fa7f96c16"},
      {"http://127.0.0.1:8080/lista.m3u", "803830def2861aaf"},
      {"http://servidor.tv/get.php?username=ana&password=Senha123&type=m3u_plus&output=m3u8", "f8ce52262c49eb8c"},
      {"A\xC3\xA7\xC3\xA3o", "2492505b844b69bc"},
      // Leading zero nibbles are not written.
      {"http://lista.tv/221.m3u", "8c460d76743fca"},
  };
  for (const auto& c : cases) EXPECT_EQ(source_key(c.text), c.key) << c.text;
}

TEST(CacheKey, FileNamesCarryThePrefixAndTheUnnormalisedAddress) {
  EXPECT_EQ(cache_file_name("web_", "abc"), "web_ef09e0f4895a251d.m3u");
  EXPECT_EQ(cache_file_name("xtream_", "abc"), "xtream_ef09e0f4895a251d.m3u");
  // One address with and without a trailing slash is two sources.
  EXPECT_NE(cache_file_name("web_", "http://a.tv/lista"), cache_file_name("web_", "http://a.tv/lista/"));
  EXPECT_EQ(cache_file_name("web_", "http://a.tv/lista"), cache_file_name("web_", "http://a.tv/lista"));
}

TEST(CacheFolder, LivesBesideTheRegistryAndIsCreatedOnEveryCall) {
  UserFolders folders;
  EXPECT_EQ(cache_folder(), folders.cache());
  EXPECT_TRUE(std::filesystem::is_directory(folders.cache()));
  std::filesystem::remove_all(folders.roaming);
  EXPECT_EQ(cache_folder(), folders.cache());
  EXPECT_TRUE(std::filesystem::is_directory(folders.cache()));
}

TEST(CacheFolder, IsTheRelativeCacheFolderWithoutAUserFolder) {
  NoUserFolders none;
  EXPECT_EQ(cache_folder(), std::filesystem::path("cache"));
  EXPECT_TRUE(std::filesystem::is_directory(none.root / "cache"));
}

TEST(CurlConfig, QuotesTheAddressSoItStaysOneValue) {
  EXPECT_EQ(url_config("http://a.tv/x?u=1&p=2"), "url = \"http://a.tv/x?u=1&p=2\"\n");
  EXPECT_EQ(url_config("http://a.tv/\"q\"\\z"), "url = \"http://a.tv/\\\"q\\\"\\\\z\"\n");
  // A line break could otherwise start a second config line (another option, another output).
  EXPECT_EQ(url_config("http://a.tv/\noutput = /etc/x\r\t"), "url = \"http://a.tv/\\noutput = /etc/x\\r\\t\"\n");
}

TEST(TextRules, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Minha Lista  ", "Minha Lista"},
      {"\t\r\n x \v\f", "x"},
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85", "x"},          // NBSP, ideographic space, LS, NEL
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not White_Space
      {"   ", ""},
      {"a b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::trim(c.in), c.out) << c.in;
}

TEST(TextRules, ChecksUtf8Strictly) {
  EXPECT_TRUE(unicode::is_valid_utf8("A\xC3\xA7\xC3\xA3o \xF0\x9F\x93\xBA"));
  EXPECT_FALSE(unicode::is_valid_utf8("\xC3"));          // cut short
  EXPECT_FALSE(unicode::is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(unicode::is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(unicode::is_valid_utf8("Lista \xE9"));    // Latin-1
}

}  // namespace

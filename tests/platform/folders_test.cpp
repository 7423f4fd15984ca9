/*
 * Checks how UTF-8 text is repaired and how environment variables, per-user folders and file paths
 * turn into text and back. The UTF-8 table and the executable check run everywhere, while the
 * middle part is chosen by platform: XDG variables with a HOME fallback on POSIX, the AppData
 * variables and UTF-16 paths on Windows. Most folder tests first put the environment into a known
 * state with scoped variables and then call the lookup, so the order of declaration and call
 * matters. Two kinds of conversion run through the tests: one replaces bad input with U+FFFD, the
 * other refuses it and returns nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders.h"
#include "platform/utf8.h"
#include "probe.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/text_win32.h"
#endif

using namespace orbe;

using testing_support::TempDir;

namespace {

// U+FFFD as its three UTF-8 bytes, the mark that takes the place of each ill-formed piece.
const std::string kFffd = "\xEF\xBF\xBD";

// One mark replaces the longest prefix that could still have begun a valid character. E2 82 may
// start a three-byte character, so the two bytes together give one mark. E0 cannot be followed by
// 80, so in E0 80 80 each byte fails alone and gives three.
TEST(Utf8, IllFormedSequencesAreReplacedByMaximalSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Some literals are joined from two pieces because a hex escape takes every hex digit after it:
  // "\xFFb" would be read as one oversized escape, not as FF and the letter b.
  const Case cases[] = {
      {"", ""},
      {"Jo\xC3\xA3o \xE2\x9C\x93 \xF0\x9F\x98\x80", "Jo\xC3\xA3o \xE2\x9C\x93 \xF0\x9F\x98\x80"},
      {std::string("a\xFF") + "b", "a" + kFffd + "b"},
      {"\x80\xBF", kFffd + kFffd},                          // lone continuation bytes
      {std::string("\xE2\x82") + "A", kFffd + "A"},         // truncated, then ASCII
      {"x\xF0\x9F\x98", "x" + kFffd},                       // truncated at the end
      {"\xC0\x80", kFffd + kFffd},                          // overlong NUL
      {"\xE0\x80\x80", kFffd + kFffd + kFffd},              // overlong: E0 cannot take 80
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", kFffd + kFffd + kFffd + kFffd + kFffd},
  };
  for (const auto& c : cases) {
    // PrintToString escapes unprintable bytes, so a failing case can be told apart in the log.
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(platform::repair_utf8(c.in), c.out);
    // Validity needs no column of its own: input is valid exactly when repair leaves it unchanged,
    // which includes the empty string.
    EXPECT_EQ(platform::is_valid_utf8(c.in), c.in == c.out);
  }
}

#ifndef _WIN32

TEST(FoldersPosix, EnvironmentTextMustBePresentAndValid) {
  {
    probe::ScopedVariable v("ORBE_TEST_VAR", std::nullopt);
    EXPECT_FALSE(platform::env_text("ORBE_TEST_VAR"));
  }
  {
    probe::ScopedVariable v("ORBE_TEST_VAR", "");
    EXPECT_FALSE(platform::env_text("ORBE_TEST_VAR"));
  }
  {
    probe::ScopedVariable v("ORBE_TEST_VAR", "/home/jo\xE3o");  // Latin-1, not UTF-8
    // E3 opens a three-byte sequence that "o" cannot continue. The value is refused whole, not
    // repaired, since a repaired path would name another folder.
    EXPECT_FALSE(platform::env_text("ORBE_TEST_VAR"));
  }
  {
    probe::ScopedVariable v("ORBE_TEST_VAR", "/home/João");
    EXPECT_EQ(platform::env_text("ORBE_TEST_VAR"), "/home/João");
  }
}

// An XDG variable counts only when it holds an absolute path. Otherwise the folder is derived from
// HOME, and without a usable HOME there is no result.
TEST(FoldersPosix, XdgFoldersFallBackToHome) {
  using P = std::optional<std::filesystem::path>;
  struct Case {
    const char* name;
    std::optional<std::string> config, data, home;
    P roaming, local, profile;
  };
  // With config set to the relative "config" and home to "/home/ana", roaming becomes
  // /home/ana/.config. With both XDG variables absolute and no home, only the profile folder is
  // missing.
  const Case cases[] = {
      {"all set", "/x/config", "/x/data", "/home/ana", P("/x/config"), P("/x/data"), P("/home/ana")},
      {"home only", std::nullopt, std::nullopt, "/home/João", P("/home/João/.config"), P("/home/João/.local/share"),
       P("/home/João")},
      {"empty XDG", "", "", "/home/ana", P("/home/ana/.config"), P("/home/ana/.local/share"), P("/home/ana")},
      {"relative XDG is ignored", "config", "./data", "/home/ana", P("/home/ana/.config"), P("/home/ana/.local/share"),
       P("/home/ana")},
      {"XDG without home", "/x/config", "/x/data", std::nullopt, P("/x/config"), P("/x/data"), std::nullopt},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"home not UTF-8", std::nullopt, std::nullopt, "/home/jo\xE3o", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three variables are controlled in every case, including the absent ones, so the settings
    // of whoever runs the tests cannot leak in.
    probe::ScopedVariable config("XDG_CONFIG_HOME", c.config);
    probe::ScopedVariable data("XDG_DATA_HOME", c.data);
    probe::ScopedVariable home("HOME", c.home);
    EXPECT_EQ(platform::roaming_data_folder(), c.roaming);
    EXPECT_EQ(platform::local_data_folder(), c.local);
    EXPECT_EQ(platform::user_profile_folder(), c.profile);
  }
}

TEST(FoldersPosix, PathsWithInvalidBytesBecomeTextWithReplacements) {
  EXPECT_EQ(platform::path_to_text("/tmp/Canais Abertos.m3u"), "/tmp/Canais Abertos.m3u");
  // E3 and FF are each replaced by one mark. Such text is fit for showing, but converting it back
  // no longer names the same file.
  EXPECT_EQ(platform::path_to_text("/tmp/Jo\xE3o/lista\xFF.m3u"), "/tmp/Jo" + kFffd + "o/lista" + kFffd + ".m3u");
  EXPECT_EQ(platform::text_to_path("/tmp/João ✓.m3u").native(), "/tmp/João ✓.m3u");
  // Where a name must be shown as it is (a list named after its file), invalid bytes give nothing.
  EXPECT_EQ(platform::path_to_unicode_text("Jo\xC3\xA3o \xF0\x9F\x98\x80.m3u"), "Jo\xC3\xA3o \xF0\x9F\x98\x80.m3u");
  EXPECT_FALSE(platform::path_to_unicode_text("Jo\xE3o.m3u"));
  // ED A0 80 has the shape of a three-byte character but encodes a surrogate, which UTF-8 forbids.
  EXPECT_FALSE(platform::path_to_unicode_text("lista\xED\xA0\x80.m3u"));  // an encoded surrogate
}

#else

// The AppData folders below the temporary one are never created here, so the lookups have to
// answer from the variables alone, without asking whether the folder exists.
TEST(FoldersWin32, KnownFoldersComeFromTheirVariables) {
  TempDir dir;
  const auto user = dir.path() / platform::text_to_path("Jo\xC3\xA3o");
  const std::string roaming = platform::path_to_text(user / "AppData" / "Roaming");
  const std::string local = platform::path_to_text(user / "AppData" / "Local");
  const std::string profile = platform::path_to_text(user);
  {
    probe::ScopedVariable a("APPDATA", roaming);
    probe::ScopedVariable l("LOCALAPPDATA", local);
    probe::ScopedVariable u("USERPROFILE", profile);
    EXPECT_EQ(platform::roaming_data_folder(), platform::text_to_path(roaming));
    EXPECT_EQ(platform::local_data_folder(), platform::text_to_path(local));
    EXPECT_EQ(platform::user_profile_folder(), platform::text_to_path(profile));
    EXPECT_EQ(platform::env_text("USERPROFILE"), profile);
    // The native path holds the letter as one UTF-16 unit, not as the two bytes of its UTF-8 form.
    EXPECT_NE(platform::user_profile_folder()->native().find(L"Jo\u00E3o"), std::wstring::npos);
  }
  {
    probe::ScopedVariable a("APPDATA", std::nullopt);
    probe::ScopedVariable l("LOCALAPPDATA", std::nullopt);
    probe::ScopedVariable u("USERPROFILE", std::nullopt);
    // With its variable gone a lookup gives nothing; it does not derive the folder from another
    // one.
    EXPECT_FALSE(platform::roaming_data_folder());
    EXPECT_FALSE(platform::local_data_folder());
    EXPECT_FALSE(platform::user_profile_folder());
  }
}

TEST(FoldersWin32, TheSystemsOwnFoldersAreThere) {
  // As Wine (or Windows) sets them up for the user.
  for (const auto& folder :
       {platform::roaming_data_folder(), platform::local_data_folder(), platform::user_profile_folder()}) {
    // The assertion leaves the test on a missing folder, which also protects the dereferences
    // below and after the loop.
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::is_directory(*folder)) << platform::path_to_text(*folder);
  }
  EXPECT_TRUE(platform::path_to_text(*platform::roaming_data_folder()).find("Roaming") != std::string::npos);
}

TEST(FoldersWin32, VariableWithAnUnpairedSurrogateIsNotText) {
  // Set through the wide C runtime call because a lone surrogate has no valid UTF-8 form that a
  // scoped variable could carry.
  _wputenv_s(L"ORBE_TEST_VAR", L"C:\\x\xD800y");
  EXPECT_FALSE(platform::env_text("ORBE_TEST_VAR"));
  // On Windows an empty value removes the variable, so later tests do not see it.
  _wputenv_s(L"ORBE_TEST_VAR", L"");
}

TEST(FoldersWin32, TextAndPathsConvertThroughUtf16) {
  EXPECT_EQ(platform::text_to_path("C:\\users\\Jo\xC3\xA3o\\\xF0\x9F\x98\x80.m3u").native(),
            L"C:\\users\\Jo\u00E3o\\\U0001F600.m3u");
  EXPECT_EQ(platform::path_to_text(std::filesystem::path(L"C:\\users\\Jo\u00E3o\\\U0001F600.m3u")),
            "C:\\users\\Jo\xC3\xA3o\\\xF0\x9F\x98\x80.m3u");
  // Windows file names may hold unpaired surrogates; as text they become U+FFFD.
  EXPECT_EQ(platform::path_to_text(std::filesystem::path(std::wstring(L"a\xDC00") + L"b")), "a" + kFffd + "b");
  EXPECT_EQ(platform::utf8_to_wide(std::string("a\xFF") + "b"), L"a\uFFFDb");
  // The strict conversion refuses what path_to_text would replace: D83D is the first half of a
  // pair whose second half is absent.
  EXPECT_FALSE(platform::wide_to_utf8_strict(std::wstring(L"\xD83D")));
  EXPECT_EQ(platform::wide_to_utf8_strict(L"\U0001F600"), "\xF0\x9F\x98\x80");
  // Where a name must be shown as it is (a list named after its file), an unpaired surrogate
  // anywhere gives nothing.
  EXPECT_EQ(platform::path_to_unicode_text(std::filesystem::path(L"Jo\u00E3o \U0001F600.m3u")),
            "Jo\xC3\xA3o \xF0\x9F\x98\x80.m3u");
  // The three names cover a first half followed by an ordinary letter, a second half with nothing
  // before it, and a first half at the very end.
  for (const std::wstring& name :
       {std::wstring(L"a\xD83D") + L"b.m3u", std::wstring(L"a\xDC00.m3u"), std::wstring(L"lista\xD83D")}) {
    EXPECT_FALSE(platform::path_to_unicode_text(std::filesystem::path(name)));
  }
}

TEST(FoldersWin32, NonAsciiPathsWorkForFiles) {
  TempDir dir;
  const auto folder = dir.path() / platform::text_to_path("Jo\xC3\xA3o \xE2\x9C\x93");
  std::filesystem::create_directories(folder);
  const auto file = folder / platform::text_to_path("Canais A\xC3\xA7\xC3\xA3o.m3u");
  testing_support::write_file(file, "#EXTM3U\n");
  EXPECT_EQ(testing_support::read_file(file), "#EXTM3U\n");
  // The same file reached through its text form, as the registry stores it.
  EXPECT_TRUE(std::filesystem::exists(platform::text_to_path(platform::path_to_text(file))));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // Asks the system directly with the native wide path, so the file is known to exist under its
  // real name and not merely under one that the stream helpers agree on.
  EXPECT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info));
}

#endif

TEST(Folders, ExecutablePathIsThisTestProgram) {
  const auto self = platform::executable_path();
  ASSERT_TRUE(self);
  EXPECT_TRUE(std::filesystem::is_regular_file(*self));
  // The stem drops ".exe", so one expectation serves both platforms. It ties the test to the name
  // of the built program.
  EXPECT_EQ(self->stem(), "platform_tests");
  EXPECT_TRUE(std::filesystem::exists(probe::program()));
}

}  // namespace

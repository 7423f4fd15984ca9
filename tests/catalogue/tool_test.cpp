// build/orbe-catalog as a child process: its JSON, the order of its options, its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// The status stays -1 when the process could not be started, did not exit normally, or was not run
// at all, as on Windows. The tests expect 0 or 2, so such a run cannot pass for a real exit.
struct ToolRun {
  int status = -1;
  std::string out;
};

// A POSIX shell expands nothing inside single quotes, so only the quote itself needs care: close,
// add an escaped quote, reopen. For example a'b becomes 'a'\''b'. An empty argument becomes '' and
// so still reaches the tool, which the empty --search value depends on.
[[maybe_unused]] std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ToolRun run_tool([[maybe_unused]] const std::vector<std::string>& args) {
  ToolRun r;
#ifndef _WIN32
  std::string command = quoted(std::string(ORBE_BINARY_DIR) + "/orbe-catalog");
  for (const std::string& a : args) command += " " + quoted(a);
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  // Appending by count keeps zero bytes and lets the output be longer than the buffer. A count of
  // 0 ends the loop.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  // pclose waits for the child and returns a wait status, not the exit code, so the macros have to
  // unpack it.
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return r;
}

// The load time is the one part of the output that varies.
std::string without_time(std::string json) {
  const std::string marker = " itens em ";
  const std::size_t at = json.find(marker);
  if (at == std::string::npos) return json;
  const std::size_t digits = at + marker.size();
  const std::size_t end = json.find_first_not_of("0123456789", digits);
  // With no digits after the marker, or nothing after the digits, the text comes back unchanged
  // and an exact comparison shows it raw. Otherwise "itens em 13 ms" becomes "itens em # ms".
  if (end == digits || end == std::string::npos) return json;
  return json.replace(digits, end - digits, "#");
}

struct ToolTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "runs the tool through a POSIX shell";
#endif
    write_file(dir / "lista.m3u",
               "#EXTM3U\n"
               "#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"x.png\" group-title=\"Filmes | Ação\",O Filme, Parte 2\n"
               "video1.mp4\n"
               "#EXTINF:-1,Canal Local\n"
               "#EXTVLCOPT:some-option=1\n"
               "canal2.ts\n");
  }
  std::string list() { return (dir / "lista.m3u").string(); }
};

TEST_F(ToolTest, WorkedExampleAsJson) {
  const ToolRun r = run_tool({list()});
  EXPECT_EQ(r.status, 0);
  // The name is what follows the last comma of "O Filme, Parte 2", and the category is the part of
  // the group after the bar. The second entry has no group and gets "Geral"; the option line
  // before its address is skipped. "filtered" holds indexes into "items", here 1 because the kind
  // shown without options is channel.
  EXPECT_EQ(without_time(r.out),
            "{\"status\": \"Carregados 2 itens em # ms (lista.m3u)\", \"counts\": {\"channel\": 1, \"movie\": 1, "
            "\"series\": 0}, \"kind\": \"channel\", \"categories\": [[\"Geral\", 1]], \"filtered\": [1], \"items\": "
            "[{\"name\": \"Parte 2\", \"group\": \"Filmes | Ação\", \"category\": \"Ação\", \"url\": \"video1.mp4\", "
            "\"kind\": \"movie\"}, {\"name\": \"Canal Local\", \"group\": \"Geral\", \"category\": \"Geral\", \"url\": "
            "\"canal2.ts\", \"kind\": \"channel\"}]}\n");
}

TEST_F(ToolTest, OptionsApplyInTheirOrder) {
  // The counts cover the whole list, so this prefix holds whichever kind is chosen.
  const std::string prefix =
      "{\"status\": \"Carregados 2 itens em # ms (lista.m3u)\", \"counts\": {\"channel\": 1, "
      "\"movie\": 1, \"series\": 0}, ";
  ToolRun r = run_tool({"--summary", list(), "--search", "PARTE", "--category", "Ação", "--kind", "movie"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_time(r.out), prefix + "\"kind\": \"movie\", \"categories\": [[\"Ação\", 1]]}\n");

  r = run_tool({list(), "--kind", "movie", "--category", "Ação", "--search", "parte"});
  EXPECT_NE(r.out.find("\"kind\": \"movie\", \"categories\": [[\"Ação\", 1]], \"filtered\": [0], "), std::string::npos)
      << r.out;
  // Values are taken as they stand: empty, or beginning with "-".
  r = run_tool({list(), "--category", "-x", "--search", ""});
  EXPECT_NE(r.out.find("\"filtered\": [], "), std::string::npos) << r.out;
  // "--summary" is the search text here, not an option: "filtered" and "items" are still printed,
  // and a summary ends after the categories.
  r = run_tool({list(), "--search", "--summary"});
  EXPECT_NE(r.out.find("\"filtered\": [], \"items\""), std::string::npos) << r.out;
  // --kind naming the current kind changes nothing.
  r = run_tool({"--summary", list(), "--kind", "channel"});
  EXPECT_EQ(without_time(r.out), prefix + "\"kind\": \"channel\", \"categories\": [[\"Geral\", 1]]}\n");
}

TEST_F(ToolTest, SourceAddressAndEscapes) {
  write_file(dir / "m.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2000\nhd/a.m3u8\n");
  ToolRun r = run_tool({"--summary", (dir / "m.m3u8").string(), "--source-url", "http://h/x/m.m3u8"});
  EXPECT_NE(r.out.find("[[\"Resoluções HLS\", 1], [\"Stream Adaptativo\", 1]]"), std::string::npos) << r.out;
  // The relative hd/a.m3u8 replaces the last path segment of the source address, not of the local
  // file's path.
  r = run_tool({(dir / "m.m3u8").string(), "--source-url", "http://h/x/m.m3u8"});
  EXPECT_NE(r.out.find("\"url\": \"http://h/x/hd/a.m3u8\""), std::string::npos) << r.out;

  write_file(dir / "e.m3u", "#EXTINF:-1 group-title=\"a\\\"b\",x \"q\" \\ \x01\x1f\tz\nu\tv\n");
  r = run_tool({dir.path().string() + "/e.m3u"});
  EXPECT_NE(r.out.find("{\"name\": \"x \\\"q\\\" \\\\ \\u0001\\u001f\\tz\", \"group\": \"a\\\\\", \"category\": "
                       "\"a\\\\\", \"url\": \"u\\tv\""),
            std::string::npos)
      << r.out;
}

TEST_F(ToolTest, ExitStatus) {
  // An unreadable list is reported inside the JSON with status 0; status 2 is for bad arguments.
  ToolRun r = run_tool({(dir / "falta.m3u").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "{\"status\": \"Erro ao ler arquivo: No such file or directory (os error 2)\", \"counts\": {\"channel\": 0, "
      "\"movie\": 0, \"series\": 0}, \"kind\": \"channel\", \"categories\": [], \"filtered\": [], \"items\": []}\n");
  // The first element spells out its type because the nested braces after it give the loop nothing
  // to deduce from.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                              {"--summary"},
                                              {list(), "--kind", "filme"},
                                              {list(), "--search"},
                                              {list(), "--unknown", "x"},
                                              {list(), "other"}}) {
    r = run_tool(bad);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(bad);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

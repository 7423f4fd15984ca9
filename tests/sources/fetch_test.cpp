// fetch_playlist with the real curl against the tests' own HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "sources/cache.h"
#include "user_folders.h"

#ifndef _WIN32
#include <unistd.h>

#include "local_server.h"
#endif

using namespace orbe;

namespace {

using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::UserFolders;
using testing_support::write_file;

// Any alternative other than Failed becomes "<ok>", so one string comparison covers both outcomes
// and a mismatch prints the real message.
std::string message_of(const FetchResult& result) {
  if (const auto* failed = std::get_if<Failed>(&result)) return failed->message;
  return "<ok>";
}

TEST(FetchWithoutCurl, ReportsTheSystemsStartError) {
  UserFolders folders;
  TempDir empty_bin;
  // PATH now holds one empty folder, so no curl can be found and the fetch ends before any
  // connection; the port in the address plays no part.
  ScopedEnv path("PATH", empty_bin.path().string());
  const auto result = fetch_playlist("http://127.0.0.1:9/lista.m3u", folders.root / "lista.m3u");
#ifdef _WIN32
  EXPECT_TRUE(message_of(result).starts_with("Falha ao executar curl: ")) << message_of(result);
#else
  // The expected text is built with the same description function, so the check doesn't depend on
  // how the system words ENOENT.
  EXPECT_EQ(message_of(result), "Falha ao executar curl: " + platform::os_error_description(ENOENT));
#endif
  EXPECT_FALSE(std::filesystem::exists(folders.root / "lista.m3u"));
}

#ifndef _WIN32

using testing_support::LocalServer;
using testing_support::wait_until;

constexpr const char* kBrowserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
// The literal is split after \xAD because a hex escape takes every hex digit that follows, and the
// "c" of "cias" is one. The CRLF ends, the multi-byte characters and the missing final line end
// make any text conversion show up in a byte comparison.
const std::string kList =
    "#EXTM3U\r\n#EXTINF:-1 group-title=\"Not\xC3\xAD"
    "cias\",Canal \xF0\x9F\x93\xBA\r\nhttp://x/1.ts";

// Members are destroyed in reverse order, so the server process is gone before the folders are.
class Fetch : public ::testing::Test {
 protected:
  UserFolders folders;
  LocalServer server;
  std::filesystem::path destination;

  void SetUp() override {
    ASSERT_TRUE(server.started());
    server.put_file("lista.m3u", kList);
    // kList has no final line end, so the added text begins with one; otherwise the new entry
    // would be glued to the last address.
    server.put_file("nova.m3u", kList + "\r\n#EXTINF:-1,Nova\r\nhttp://x/2.ts\r\n");
    destination = cache_folder() / "web_teste.m3u";
  }
  std::string fetch(const std::string& route) { return message_of(fetch_playlist(server.url(route), destination)); }
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.method);
    return out;
  }
  // Lists every name, temporary files included, which is how the tests detect leftovers. Sorting
  // is needed because directory iteration has no defined order. The cache folder must already
  // exist, or the iterator throws.
  std::vector<std::string> cache_listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folders.cache())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Fetch, StoresExactlyTheBodyTheServerSent) {
  const char* routes[] = {
      "/files/lista.m3u",
      "/redirect/3/files/lista.m3u",  // the body of the final response
      "/slow/files/lista.m3u",        // only connecting is time-limited
      "/nohead/405/files/lista.m3u",  // servers that refuse HEAD still get their GET
      "/nohead/501/files/lista.m3u",
      "/redirect/2/nohead/405/files/lista.m3u",
  };
  for (const char* route : routes) {
    // Without this, a route that wrote nothing would pass on the file the previous route left.
    std::filesystem::remove(destination);
    EXPECT_EQ(fetch(route), "<ok>") << route;
    EXPECT_EQ(read_file(destination), kList) << route;
    EXPECT_EQ(cache_listing(), std::vector<std::string>{"web_teste.m3u"}) << route;
  }
  const auto requests = server.requests();
  // An assertion that stops the test, since the next lines index the first two requests. Both
  // belong to the first, plain route: its probe and then its download.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[1].method, "GET");
  for (const auto& r : requests) EXPECT_EQ(r.user_agent, kBrowserAgent);
}

TEST_F(Fetch, AnEmptyBodyIsAnEmptyList) {
  // With old content in place, an empty file afterwards proves that the empty body replaced it
  // rather than being skipped.
  write_file(destination, "antiga");
  EXPECT_EQ(fetch("/empty"), "<ok>");
  EXPECT_TRUE(std::filesystem::exists(destination));
  EXPECT_EQ(read_file(destination), "");
}

TEST_F(Fetch, AFailedProbeDownloadsNothing) {
  // A server that has reported its port and is then killed yields an address where nothing listens
  // any more.
  LocalServer gone;
  ASSERT_TRUE(gone.started());
  const std::string closed_port = gone.url("/lista.m3u");
  gone.kill();
  const std::string addresses[] = {
      server.url("/status/404"),
      server.url("/status/401"),
      server.url("/status/500"),
      server.url("/nohead/404/files/lista.m3u"),  // GET would work, but the probe is believed
      server.url("/nohead/403/files/lista.m3u"),
      server.url("/redirect-to?location=file:///etc/passwd"),  // no other scheme, also after a redirect
      server.url("/redirect-to?location=ftp://127.0.0.1/lista.m3u"),
      closed_port,
  };
  for (const auto& address : addresses) {
    EXPECT_EQ(message_of(fetch_playlist(address, destination)), kProbeFailedMessage) << address;
    EXPECT_FALSE(std::filesystem::exists(destination)) << address;
  }
  // A single GET in the log would mean that a download was tried after a failed probe.
  for (const auto& m : methods()) EXPECT_EQ(m, "HEAD");
  EXPECT_TRUE(cache_listing().empty());
}

TEST_F(Fetch, RefusedHeadThenFailedDownloadReportsTheProbesMessage) {
  // The 405 leaves the probe undecided, so a GET follows. When that GET fails too, the message is
  // the probe's, unlike a failed download after an accepted HEAD, which gives
  // kDownloadFailedMessage.
  EXPECT_EQ(fetch("/nohead/405/status/404"), kProbeFailedMessage);
  EXPECT_EQ(fetch("/nohead/501/truncated/files/lista.m3u"), kProbeFailedMessage);
  EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD", "GET", "HEAD", "GET"}));
  EXPECT_TRUE(cache_listing().empty());
}

TEST_F(Fetch, AFailedDownloadKeepsTheLastGoodCopy) {
  write_file(destination, "a lista de ontem");
  // The time is compared as well as the bytes, because rewriting the file with the same text would
  // leave the content check satisfied.
  const std::string file_time_before =
      std::to_string(std::filesystem::last_write_time(destination).time_since_epoch().count());
  EXPECT_EQ(fetch("/truncated/files/nova.m3u"), kDownloadFailedMessage);
  EXPECT_EQ(read_file(destination), "a lista de ontem");
  EXPECT_EQ(std::to_string(std::filesystem::last_write_time(destination).time_since_epoch().count()), file_time_before);
  EXPECT_EQ(cache_listing(), std::vector<std::string>{"web_teste.m3u"});
  // Without an earlier copy, nothing is left behind.
  std::filesystem::remove(destination);
  EXPECT_EQ(fetch("/truncated/files/nova.m3u"), kDownloadFailedMessage);
  EXPECT_TRUE(cache_listing().empty());
}

TEST_F(Fetch, TheOldCopyStaysWholeUntilTheNewOneIsComplete) {
  // Large enough that curl writes the first half out before the rest arrives.
  std::string big = "#EXTM3U\n";
  // Each entry takes 31 bytes plus twice the digits of i, so 39 for i = 1234; the whole list comes
  // to about 154 kB.
  for (int i = 0; i < 4000; ++i)
    big += "#EXTINF:-1,Canal " + std::to_string(i) + "\nhttp://x/" + std::to_string(i) + ".ts\n";
  server.put_file("grande.m3u", big);
  write_file(destination, "a lista de ontem");
  std::string result;
  // The gate holds the response until release, so the fetch needs its own thread. That thread
  // writes result, which may be read only after the join.
  std::thread job([&] { result = fetch("/gate/g1/files/grande.m3u"); });
  // Half of the new body has arrived in the temporary file; the cache file is untouched.
  std::filesystem::path partial;
  const bool half_there = wait_until([&] {
    // The probe's header file passes through the cache folder too; it is not the download.
    for (const auto& name : cache_listing()) {
      // The file can be renamed or deleted between the listing and the size query. The error_code
      // overload then doesn't throw but returns the largest value, which passes the "> 0" test, so
      // ec must be checked too.
      std::error_code ec;
      if (name != "web_teste.m3u" && !name.starts_with(".probe-") &&
          std::filesystem::file_size(folders.cache() / name, ec) > 0 && !ec)
        partial = name;
    }
    return !partial.empty();
  });
  // From here to the join the checks must not leave the test early: destroying a thread that is
  // still joinable terminates the whole program.
  EXPECT_TRUE(half_there);
  EXPECT_EQ(read_file(destination), "a lista de ontem");
  // The old copy and the partial download; the probe's header file must be gone by now.
  EXPECT_EQ(cache_listing().size(), 2u);
  EXPECT_TRUE(server.release("g1"));
  job.join();
  EXPECT_EQ(result, "<ok>");
  EXPECT_EQ(read_file(destination), big);
  EXPECT_EQ(cache_listing(), std::vector<std::string>{"web_teste.m3u"});
}

// ---- The address never reaches curl's command line

std::filesystem::path find_on_path(const std::string& program) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::size_t at = 0;
  // "<=" lets the last element through, even an empty one. For "/a:/b" (size 5) end is 2, then at
  // is 3 and end is 5, then at is 6 and the loop stops. An empty element gives a candidate
  // relative to the current folder.
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    const auto candidate = std::filesystem::path(path.substr(at, end - at)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

TEST_F(Fetch, CurlGetsTheAddressOnStandardInputOnly) {
  // A stand-in named curl, first on the PATH, records each run's arguments and standard input and
  // then hands over to the real curl with both.
  const auto real_curl = find_on_path("curl");
  ASSERT_FALSE(real_curl.empty());
  TempDir bin;
  // The run number is the count of .args files so far: 0 for the first run, 1 for the second.
  // Standard input is saved first because cat consumes it, and the real curl then reads the saved
  // copy. With exec, curl replaces the shell, so its exit status reaches the caller unchanged.
  write_file(bin / "curl",
             "#!/bin/sh\n"
             "n=$(ls '" +
                 bin.path().string() +
                 "' | grep -c '[.]args$')\n"
                 "run='" +
                 bin.path().string() +
                 "/run'$n\n"
                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$run.args\"\n"
                 "cat > \"$run.stdin\"\n"
                 "exec '" +
                 real_curl.string() + "' \"$@\" < \"$run.stdin\"\n");
  std::filesystem::permissions(bin / "curl", std::filesystem::perms::owner_all);
  // The former PATH stays behind the new folder because the script itself needs ls, grep and cat.
  ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));

  // Refusing HEAD with 405 still leads to a GET, so there are exactly two runs. The quote and the
  // "%23" test that the address passes through curl's config syntax unaltered.
  const std::string address = server.url("/nohead/405/files/lista.m3u?username=ana&password=Segredo%23\"42");
  EXPECT_EQ(message_of(fetch_playlist(address, destination)), "<ok>");
  EXPECT_EQ(read_file(destination), kList);

  // Only text ended by a newline counts as a line: "-s\n-f\n" gives two entries and no empty
  // third.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      out.push_back(text.substr(at, end - at));
    return out;
  };
  const std::vector<std::string> probe_prefix = {"-s", "-f", "-L", "-I", "--connect-timeout", "7", "-A", kBrowserAgent};
  // Ends at "-o" because the argument after it is the temporary file's name, which the test
  // doesn't fix.
  const std::vector<std::string> download_prefix = {"-s", "-f", "-L",          "--connect-timeout",
                                                    "20", "-A", kBrowserAgent, "-o"};
  // The leading "=" permits only the listed schemes instead of adding them to curl's defaults; the
  // second pair does the same for redirects.
  const std::vector<std::string> safe_tail = {"--proto", "=http,https", "--proto-redir", "=http,https"};
  for (int run = 0; run < 2; ++run) {
    const auto args = lines(read_file(bin / ("run" + std::to_string(run) + ".args")));
    const auto& prefix = run == 0 ? probe_prefix : download_prefix;
    // Guards the iterator arithmetic below, which would run out of range on a shorter argument
    // list.
    ASSERT_GT(args.size(), prefix.size() + 2);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + static_cast<long>(prefix.size())), prefix);
    EXPECT_NE(std::search(args.begin(), args.end(), safe_tail.begin(), safe_tail.end()), args.end());
    // "--config -" makes curl read its options from standard input, where the address is given.
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), (std::vector<std::string>{"--config", "-"}));
    for (const auto& a : args) {
      EXPECT_EQ(a.find("Segredo"), std::string::npos) << a;
      EXPECT_EQ(a.find("127.0.0.1"), std::string::npos) << a;
    }
    EXPECT_EQ(read_file(bin / ("run" + std::to_string(run) + ".stdin")), url_config(address));
  }
  EXPECT_FALSE(std::filesystem::exists(bin / "run2.args"));
}

// Children of this process named curl, with their command lines.
std::vector<std::string> our_curl_command_lines() {
  std::vector<std::string> out;
  // In /proc the arguments are separated by NUL bytes, not spaces.
  for (const auto& child : testing_support::children_named("curl")) out.push_back(read_file(child.proc / "cmdline"));
  return out;
}

TEST_F(Fetch, NoCurlOfOursShowsTheAddressInTheProcessList) {
  const std::string address = server.url("/stall?username=ana&password=Segredo42");
  std::string result;
  std::thread job([&] { result = message_of(fetch_playlist(address, destination)); });
  std::vector<std::string> seen;
  // The predicate stores each listing in seen, so the loop below examines the same snapshot that
  // ended the wait.
  EXPECT_TRUE(wait_until([&] { return !(seen = our_curl_command_lines()).empty(); }));
  for (const auto& command_line : seen) {
    EXPECT_EQ(command_line.find("Segredo42"), std::string::npos);
    EXPECT_EQ(command_line.find("/stall"), std::string::npos);
    // The length is explicit because the text holds a NUL: 8 characters, the NUL and "-" make 10.
    // Without it the string would end at "--config".
    EXPECT_NE(command_line.find(std::string("--config\0-", 10)), std::string::npos);
  }
  // The stalled server keeps curl waiting (no transfer limit) until the connection goes.
  server.kill();
  // Joining before the kill would block, since curl gives up only when its connection breaks.
  job.join();
  EXPECT_EQ(result, kProbeFailedMessage);
  EXPECT_FALSE(std::filesystem::exists(destination));
}

#endif  // _WIN32

}  // namespace

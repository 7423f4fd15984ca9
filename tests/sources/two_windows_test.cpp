// Two Orbe windows open at once, both started from the same registry, each adding, renaming and
// removing lists at the same time as the other: in the end the registry holds every change of
// both. Each window is a real process (registry_editor.cpp).
#include <gtest/gtest.h>

#include <set>

#include "platform/process.h"
#include "registry_entries.h"
#include "sources/registry.h"
#include "user_folders.h"

using namespace orbe;

namespace {

namespace fs = std::filesystem;
using testing_support::UserFolders;
using testing_support::write_file;

std::set<std::string> entries_on_disk() {
  std::set<std::string> out;
  for (const auto& e : load_registry()) out.insert(e.name + "|" + e.path + "|" + e.url.value_or("-"));
  return out;
}

TEST(TwoWindows, NoAdditionRenameOrRemovalOfEitherIsLost) {
  UserFolders folders;
  const fs::path lists = folders.root / "listas";
  auto list = [&](const std::string& name) {
    write_file(lists / name, "#EXTM3U\n#EXTINF:-1," + name + "\nhttp://127.0.0.1/" + name + ".ts\n");
    return (lists / name).string();
  };
  std::vector<PlaylistEntry> shared;
  for (int i = 1; i <= 4; ++i) shared.push_back({"Comum " + std::to_string(i), list("comum" + std::to_string(i)), {}});
  ASSERT_FALSE(save_registry(shared));

  std::set<std::string> expected;
  // What each window does, and what must be in the registry afterwards.
  auto script = [&](const std::string& who, const std::string& renamed, const std::string& removed) {
    std::vector<std::string> args;
    for (int i = 1; i <= 15; ++i) {
      const std::string name = who + " " + std::to_string(i);
      const std::string path = list(who + std::to_string(i) + ".m3u");
      const std::string url = i % 3 == 0 ? "http://" + who + ".tv/get.php?password=p" + std::to_string(i) : "-";
      args.insert(args.end(), {"add", name, path, url});
      if (i == 5) {
        args.insert(args.end(), {"rename", path, name + " renomeada"});
        expected.insert(name + " renomeada|" + path + "|" + url);
      } else if (i == 7) {
        args.insert(args.end(), {"remove", path});
      } else {
        expected.insert(name + "|" + path + "|" + url);
      }
    }
    args.insert(args.end(), {"rename", shared[std::stoul(renamed) - 1].path, "Comum " + renamed + " (" + who + ")"});
    args.insert(args.end(), {"remove", shared[std::stoul(removed) - 1].path});
    return args;
  };
  const fs::path go = folders.root / "ja";
  std::vector<std::string> a = script("A", "1", "2");
  std::vector<std::string> b = script("B", "3", "4");
  expected.insert("Comum 1 (A)|" + shared[0].path + "|-");
  expected.insert("Comum 3 (B)|" + shared[2].path + "|-");

  std::vector<platform::ChildProcess> windows;
  for (auto* args : {&a, &b}) {
    platform::SpawnRequest request;
    request.program = ORBE_REGISTRY_EDITOR;
    request.args = {go.string()};
    request.args.insert(request.args.end(), args->begin(), args->end());
    auto started = platform::spawn_process(request);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    windows.push_back(std::get<platform::ChildProcess>(started));
  }
  write_file(go, "");  // both have read the same registry by now or read it as it is
  for (auto& window : windows) EXPECT_EQ(std::get<int>(platform::wait_process(window)), 0);

  EXPECT_EQ(entries_on_disk(), expected);
}

}  // namespace

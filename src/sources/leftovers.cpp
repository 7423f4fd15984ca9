/*
 * Finds temporary files by their names and deletes those whose run is gone. A file name is parsed
 * into a run id, the id gives the path of a lock in the data folder, and the state of that lock
 * decides whether the file goes. begin_run has to come before remove_leftovers, so that this run's
 * own id already counts as held.
 */
#include "sources/leftovers.h"

#include <vector>

#include "platform/run_lock.h"
#include "sources/cache.h"

namespace orbe {

namespace {

std::filesystem::path lock_file(const std::filesystem::path& folder, std::string_view id) {
  return folder / (".run-" + std::string(id) + ".lock");
}

// Lowercase only, and empty text fails, so an empty id can stand for "not ours".
bool is_hex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<id>-<n>" followed by `tail`: the id, or empty.
std::string id_of_suffix(std::string_view suffix, std::string_view tail) {
  if (!suffix.ends_with(tail)) return {};
  suffix.remove_suffix(tail.size());
  // The first dash ends the id: "3fa-12" gives "3fa", while "3fa-1-2" is refused because "1-2" is
  // not all digits.
  const std::size_t dash = suffix.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view id = suffix.substr(0, dash);
  if (!is_hex(id) || !is_digits(suffix.substr(dash + 1))) return {};
  return std::string(id);
}

}  // namespace

void begin_run() {
  const auto folder = data_folder();
  if (folder.empty()) return;
  platform::hold_run_lock(lock_file(folder, run_id()));
}

std::string leftover_run_id(std::string_view name) {
  if (name.starts_with("playlists.txt.tmp-")) return id_of_suffix(name.substr(18), "");
  if (name.starts_with(".probe-")) return id_of_suffix(name.substr(7), ".txt");
  if (name.starts_with(".run-") && name.ends_with(".lock")) {
    // Prefix and ending take five characters each and cannot overlap, so the subtraction never
    // wraps; ".run-.lock" leaves an empty id, which is refused.
    const std::string_view id = name.substr(5, name.size() - 10);
    return is_hex(id) ? std::string(id) : std::string();
  }
  if (name.starts_with('.')) {
    // The last ".part-" counts, since the file's own name may contain one; at least one character
    // must stand between the leading dot and it.
    const std::size_t part = name.rfind(".part-");
    if (part != std::string_view::npos && part > 1) return id_of_suffix(name.substr(part + 6), "");
  }
  return {};
}

std::size_t remove_leftovers() {
  const auto folder = data_folder();
  if (folder.empty()) return 0;
  std::size_t removed = 0;
  std::vector<std::filesystem::path> dead_locks;
  for (const auto& place : {folder, folder / "cache"}) {
    std::error_code ec;
    // A folder that cannot be opened sets `ec`, and its pass is skipped without throwing.
    for (std::filesystem::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string id = leftover_run_id(name);
      if (id.empty() || name.starts_with(".run-")) continue;
      const auto lock = lock_file(folder, id);
      // A live run (this one included) holds its lock; a run of an older version had none.
      if (platform::run_lock_state(lock) == platform::RunLockState::Held) continue;
      std::error_code gone;
      if (std::filesystem::remove(it->path(), gone)) ++removed;
    }
  }
  // The locks of dead runs last: a lock is only ever removed once nobody holds it.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(".run-") || leftover_run_id(name).empty()) continue;
    // Stricter than the test above: a lock in any state but Free stays.
    if (platform::run_lock_state(it->path()) != platform::RunLockState::Free) continue;
    std::error_code gone;
    if (std::filesystem::remove(it->path(), gone)) ++removed;
  }
  return removed;
}

}  // namespace orbe

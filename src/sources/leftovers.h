#pragma once
// Temporary files of runs that ended before they could remove them (a download killed with the
// program, a save cut short). Each run holds a lock file named after its id for as long as it
// lives, and every temporary file carries that id: a file whose run holds no lock any more is a
// leftover.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orbe {

// Holds this run's lock in the data folder (".run-<id>.lock"); called once at start-up.
void begin_run();

// The run id in a temporary file name of ours ("playlists.txt.tmp-<id>-<n>",
// ".<file>.part-<id>-<n>", ".probe-<id>-<n>.txt", ".run-<id>.lock"); empty for any other name.
std::string leftover_run_id(std::string_view file_name);

// Removes from the data folder and the cache the temporary files of runs that no longer hold
// their lock, with those locks; a running Orbe's files are not touched. Returns how many.
std::size_t remove_leftovers();

}  // namespace orbe

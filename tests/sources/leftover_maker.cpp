// Stands for a run of Orbe caught in the middle of its work: it holds its run lock, leaves a
// registry save, a probe and a partial download in progress (files named as those of a real run)
// and prints "pronto"; then it waits until it is killed, or ends by itself once its parent is gone.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "sources/cache.h"
#include "sources/leftovers.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace orbe;

int main() {
  begin_run();
  const auto folder = data_folder();
  std::ofstream(folder / ("playlists.txt.tmp-" + unique_suffix())) << "Meia|/a.m3u\n";
  std::ofstream(cache_folder() / (".probe-" + unique_suffix() + ".txt")) << "HTTP/1.1 200 OK\r\n";
  std::ofstream(cache_folder() / (".web_1.m3u.part-" + unique_suffix())) << "#EXTM3U\n#EXTINF:-1,Metade";
  std::puts("pronto");
  std::fflush(stdout);
#ifndef _WIN32
  const pid_t parent = ::getppid();
  while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
#else
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
}

// Runs one fetch_playlist in a process of its own and prints its outcome ("<ok>" or the message),
// so that a test can run a download as another user (setpriv) with folders of that user.
#include <cstdio>

#include "sources/cache.h"

using namespace orbe;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const FetchResult result = fetch_playlist(argv[1], argv[2]);
  const auto* failed = std::get_if<Failed>(&result);
  std::fputs(failed != nullptr ? failed->message.c_str() : "<ok>", stdout);
  return 0;
}

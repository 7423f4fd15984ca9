// Saves the registry over and over, alternating between two versions, until it is killed. The
// registry tests kill it at random moments and then read what is left.
#include "saver_versions.h"
#include "sources/registry.h"

using namespace orbe;

int main() {
  const auto a = testing_support::saver_version('A');
  const auto b = testing_support::saver_version('B');
  for (;;) {
    save_registry(a);
    save_registry(b);
  }
}

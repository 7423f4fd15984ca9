// Orbe: a desktop player for IPTV playlists.
#include "shell/run_loop.h"

#ifdef _WIN32
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  orbe::run_app();
  return 0;
}
#else
int main() {
  orbe::run_app();
  return 0;
}
#endif

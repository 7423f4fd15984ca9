#include "sources/xtream.h"

// Placeholder until the Xtream sources land.
void connect_xtream(PlayerApp&) {}

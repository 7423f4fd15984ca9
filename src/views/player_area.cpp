#include "views/views.h"

// Placeholder until the player area lands.
void player_area(PlayerApp&, FrameRequests&) {}

#include "views/views.h"

// Placeholder until the channel panel lands.
void channel_panel(PlayerApp&, FrameRequests&) {}

#pragma once
#include "shell/app.h"

// Validates the Xtream fields of the add-playlist window and starts the download job.
void connect_xtream(PlayerApp& app);

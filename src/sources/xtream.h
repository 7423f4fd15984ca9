#pragma once
#include <string>
#include <string_view>

#include "state/app.h"

namespace orbe {

// Validates the Xtream fields of the add-playlist window and starts the download job.
void connect_xtream(PlayerApp& app);

// The export address for a host, user name and password as typed: the host trimmed and without
// trailing slashes, the user name and password trimmed and percent-encoded.
std::string xtream_export_address(std::string_view host, std::string_view user, std::string_view password);

}  // namespace orbe

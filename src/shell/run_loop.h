#pragma once

namespace orbe {
// Opens the main window and runs the frame loop until it closes. Returns the process exit code.
int run_app();

}  // namespace orbe

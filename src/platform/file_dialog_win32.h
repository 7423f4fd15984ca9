#pragma once
// The two Windows file-open dialogs, each on its own (open_file_dialog tries them in turn).
#include <optional>

#include "platform/file_dialog.h"

namespace orbe {

namespace platform {

// IFileOpenDialog; nothing when it cannot be created or shown. COM must be initialised.
std::optional<FileDialogResult> open_item_dialog(const FileFilter& filter);

// GetOpenFileNameW; nothing when it fails.
std::optional<FileDialogResult> open_classic_dialog(const FileFilter& filter);

}  // namespace platform

}  // namespace orbe

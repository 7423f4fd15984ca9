#include "platform/file_dialog.h"

// Placeholder until the desktop file dialog lands.
namespace platform {
FileDialogResult open_file_dialog(const FileFilter&) { return FileDialogCancelled{}; }
}  // namespace platform

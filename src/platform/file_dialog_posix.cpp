// The file-open dialog on Linux desktops: zenity (GTK), or else kdialog (KDE), run as a child
// process that prints the chosen path on its standard output. Both answer 0 for a choice and 1
// for a cancel.
#include <string>

#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace orbe {

namespace platform {
namespace {

constexpr const char* kDialogTitle = "Escolher playlist";

// "*.m3u *.m3u8"
std::string patterns(const FileFilter& filter) {
  std::string text;
  for (const auto& extension : filter.extensions) {
    if (!text.empty()) text += ' ';
    text += "*." + extension;
  }
  return text;
}

SpawnRequest zenity_request(const FileFilter& filter) {
  SpawnRequest request;
  request.program = "zenity";
  request.args = {"--file-selection", std::string("--title=") + kDialogTitle,
                  "--file-filter=" + filter.name + " | " + patterns(filter)};
  return request;
}

SpawnRequest kdialog_request(const FileFilter& filter) {
  SpawnRequest request;
  request.program = "kdialog";
  const auto start = user_profile_folder();
  request.args = {"--title", kDialogTitle, "--getopenfilename", start ? start->native() : std::string("."),
                  filter.name + " (" + patterns(filter) + ")"};
  return request;
}

enum class Outcome { NotInstalled, Failed, Answered };

// Runs one dialog program; on an answer, result holds the pick or the cancel.
Outcome run_dialog(SpawnRequest request, FileDialogResult& result) {
  request.stdin_mode = StdinMode::Null;
  request.stderr_mode = OutputMode::Null;  // toolkit chatter about portals, themes and parents
  auto run = run_captured(request);
  if (std::holds_alternative<std::string>(run)) return Outcome::NotInstalled;
  const auto& done = std::get<CapturedRun>(run);
  if (done.exit_code == 1) {
    result = FileDialogCancelled{};
    return Outcome::Answered;
  }
  if (done.exit_code != 0) return Outcome::Failed;
  // One line: the path, as raw bytes, ended by a line feed.
  std::string path = done.output;
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) {
    result = FileDialogCancelled{};
  } else {
    result = FilePicked{std::filesystem::path(path)};
  }
  return Outcome::Answered;
}

}  // namespace

FileDialogResult open_file_dialog(const FileFilter& filter) {
  FileDialogResult result = FileDialogCancelled{};
  const Outcome zenity = run_dialog(zenity_request(filter), result);
  if (zenity == Outcome::Answered) return result;
  const Outcome kdialog = run_dialog(kdialog_request(filter), result);
  if (kdialog == Outcome::Answered) return result;
  if (zenity == Outcome::NotInstalled && kdialog == Outcome::NotInstalled)
    return FileDialogUnavailable{"Instale o zenity ou o kdialog para escolher arquivos."};
  return FileDialogUnavailable{"Não foi possível abrir a janela de escolha de arquivos."};
}

}  // namespace platform

}  // namespace orbe

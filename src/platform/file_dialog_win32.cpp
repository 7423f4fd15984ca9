// The file-open dialog on Windows: the shell's IFileOpenDialog, or the classic GetOpenFileNameW
// where it cannot be created. Both are modal to the active window of the calling (GUI) thread.
#include "platform/file_dialog_win32.h"

#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <objbase.h>
#include <shobjidl.h>

#include <vector>

#include "platform/text_win32.h"

namespace orbe {

namespace platform {
namespace {

constexpr const wchar_t* kDialogTitle = L"Escolher playlist";

// "*.m3u;*.m3u8"
std::wstring patterns(const FileFilter& filter) {
  std::wstring text;
  for (const auto& extension : filter.extensions) {
    if (!text.empty()) text += L';';
    text += L"*." + utf8_to_wide(extension);
  }
  return text;
}

// Takes the pointer by reference and nulls it, so a null pointer or a second call does nothing.
template <typename T>
void release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

std::optional<FileDialogResult> open_item_dialog(const FileFilter& filter) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog))))
    return std::nullopt;
  // These strings must outlive the types array, which holds only pointers into them.
  const std::wstring name = utf8_to_wide(filter.name);
  const std::wstring extensions = patterns(filter);
  const COMDLG_FILTERSPEC types[] = {{name.c_str(), extensions.c_str()}};
  dialog->SetFileTypes(1, types);
  // The index counts from 1, so this selects the single filter.
  dialog->SetFileTypeIndex(1);
  dialog->SetTitle(kDialogTitle);
  FILEOPENDIALOGOPTIONS options = 0;
  // The new flags are added to the dialog's own defaults instead of replacing them.
  dialog->GetOptions(&options);
  // FOS_FORCEFILESYSTEM limits the choice to items with a file system path, which
  // SIGDN_FILESYSPATH asks for below.
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);

  // Stays empty on any failure other than a cancel, which makes open_file_dialog go on to the
  // classic dialog.
  std::optional<FileDialogResult> result;
  const HRESULT shown = dialog->Show(GetActiveWindow());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    result = FileDialogCancelled{};
  } else if (SUCCEEDED(shown)) {
    IShellItem* item = nullptr;
    wchar_t* path = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      result = FilePicked{std::filesystem::path(std::wstring(path))};
      // The shell allocated this string for us; it is freed only after the wstring has copied it.
      CoTaskMemFree(path);
    }
    release(item);
  }
  release(dialog);
  return result;
}

std::optional<FileDialogResult> open_classic_dialog(const FileFilter& filter) {
  // "Playlists M3U\0*.m3u;*.m3u8\0\0"
  std::wstring filters = utf8_to_wide(filter.name);
  // The nulls are appended as single characters because a literal would end at its first null.
  filters += L'\0';
  filters += patterns(filter);
  filters += L'\0';
  filters += L'\0';
  // The buffer is both input and output: its zeroed start means no file name is proposed.
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = GetActiveWindow();
  request.lpstrFilter = filters.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file.data();
  // Counted in characters, not bytes.
  request.nMaxFile = static_cast<DWORD>(file.size());
  request.lpstrTitle = kDialogTitle;
  // OFN_NOCHANGEDIR keeps the dialog from leaving the process in another current directory.
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&request)) return FilePicked{std::filesystem::path(std::wstring(file.data()))};
  // A zero code after a failed call means the user cancelled; other codes are real errors.
  if (CommDlgExtendedError() == 0) return FileDialogCancelled{};
  return std::nullopt;
}

FileDialogResult open_file_dialog(const FileFilter& filter) {
  // The shell dialog needs a single-threaded apartment; if the thread already has another kind,
  // the classic dialog still works.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<FileDialogResult> result;
  if (SUCCEEDED(com)) result = open_item_dialog(filter);
  // A cancel is a filled result too, so cancelling the first dialog does not bring up the second.
  if (!result) result = open_classic_dialog(filter);
  // S_FALSE (COM was already initialised on this thread) also counts as success and needs its
  // matching CoUninitialize.
  if (SUCCEEDED(com)) CoUninitialize();
  if (result) return *result;
  return FileDialogUnavailable{"Não foi possível abrir a janela de escolha de arquivos."};
}

}  // namespace platform

}  // namespace orbe

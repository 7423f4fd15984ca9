// The Windows file dialogs, really opened (under Wine they need a display) and worked from a
// second thread the way a user would: read the file-type list, type a name, press OK or Cancel.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <objbase.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/file_dialog_win32.h"
#include "platform/folders.h"
#include "platform/text_win32.h"
#include "probe.h"
#include "support/test_support.h"

using namespace orbe;

using testing_support::TempDir;

namespace {

const platform::FileFilter kFilter{"Playlists M3U", {"m3u", "m3u8"}};

// The buffer starts zeroed, so a failed call gives an empty string, which matches none of the
// class names looked for.
std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Finds the visible top-level window of this process with the class #32770, the system's dialog
// class, or gives null. The process check keeps out dialogs of other programs. The callback
// captures nothing, as a plain function pointer requires, so the result travels through the
// LPARAM.
HWND find_dialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM out) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(window) && class_of(window) == L"#32770") {
          *reinterpret_cast<HWND*>(out) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

struct Controls {
  std::vector<std::string> combo_items;
  std::vector<HWND> edits;
};

// EnumChildWindows also visits children of children, so controls nested deep in the dialog are
// found.
Controls controls_of(HWND dialog) {
  Controls found;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) -> BOOL {
        auto& c = *reinterpret_cast<Controls*>(out);
        const std::wstring kind = class_of(child);
        if (kind == L"ComboBox") {
          const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
          for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            // CB_GETLBTEXTLEN answers CB_ERR, which is -1, for an item it cannot give; as a size
            // that would be nonsense.
            if (length < 0) continue;
            // One more than the length, because CB_GETLBTEXT also writes a terminating null: 13
            // characters need 14 places. The resize below takes it off again.
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(length));
            c.combo_items.push_back(platform::wide_to_utf8(text));
          }
        } else if (kind == L"Edit" && IsWindowVisible(child) && IsWindowEnabled(child)) {
          c.edits.push_back(child);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Works the dialog from another thread: waits for it, notes its file types, and then either
// types `name` into its file name field and presses OK, or (empty name) presses Cancel.
struct DialogUser {
  std::wstring name;
  std::atomic<bool> saw_dialog{false};
  // Not guarded by a lock: the worker fills it, and the tests read it only after joining that
  // thread.
  std::vector<std::string> file_types;

  std::thread start() {
    // The thread keeps a pointer to this object, so the DialogUser must outlive it; the tests join
    // before the object goes out of scope.
    return std::thread([this] {
      HWND dialog = nullptr;
      probe::eventually([&] { return (dialog = find_dialog()) != nullptr; });
      // With no dialog found the thread just ends, and saw_dialog stays false for the test to
      // report.
      if (dialog == nullptr) return;
      saw_dialog = true;
      // Let the dialog finish filling itself in.
      probe::eventually([&] { return !controls_of(dialog).combo_items.empty(); }, std::chrono::seconds(5));
      const Controls controls = controls_of(dialog);
      file_types = controls.combo_items;
      if (!name.empty()) {
        // The text goes to every usable edit field, as nothing here tells which one holds the file
        // name.
        for (HWND edit : controls.edits) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Posted rather than sent, so this thread does not wait for the dialog to handle the
        // button press.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      } else {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
    });
  }
};

bool lists_playlists(const std::vector<std::string>& items) {
  for (const auto& item : items)
    if (item.rfind("Playlists M3U", 0) == 0) return true;
  return false;
}

using Opener = std::function<std::optional<platform::FileDialogResult>()>;

struct Variant {
  const char* name;
  Opener open;
};

class FileDialogWin32 : public testing::Test {
 protected:
  // IFileOpenDialog is a COM object, so COM must be ready on the thread that opens it. Each
  // successful CoInitializeEx needs one CoUninitialize, and com_ remembers whether one is due.
  void SetUp() override { com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  void TearDown() override {
    if (com_) CoUninitialize();
  }
  static std::vector<Variant> variants() {
    return {
        {"IFileOpenDialog", [] { return platform::open_item_dialog(kFilter); }},
        {"GetOpenFileNameW", [] { return platform::open_classic_dialog(kFilter); }},
        {"open_file_dialog", [] { return std::optional(platform::open_file_dialog(kFilter)); }},
    };
  }
  bool com_ = false;
};

TEST_F(FileDialogWin32, CancelGivesNothingPicked) {
  for (const auto& v : variants()) {
    SCOPED_TRACE(v.name);
    DialogUser user;
    // Started before the dialog opens, because open() blocks this thread until the worker has
    // answered it.
    std::thread worker = user.start();
    const auto result = v.open();
    worker.join();
    ASSERT_TRUE(user.saw_dialog);
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<platform::FileDialogCancelled>(*result));
    EXPECT_TRUE(lists_playlists(user.file_types)) << testing::PrintToString(user.file_types);
  }
}

TEST_F(FileDialogWin32, PickedFileInANonAsciiFolderComesBackWhole) {
  TempDir dir;
  const auto folder = dir.path() / platform::text_to_path("João ✓");
  const auto file = folder / platform::text_to_path("Canais Abertos.m3u");
  testing_support::write_file(file, "#EXTM3U\n");
  for (const auto& v : variants()) {
    SCOPED_TRACE(v.name);
    DialogUser user;
    // The full path is typed, so the folder the dialog happens to start in does not matter.
    user.name = file.native();
    std::thread worker = user.start();
    const auto result = v.open();
    worker.join();
    ASSERT_TRUE(user.saw_dialog);
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<platform::FilePicked>(*result));
    const auto& picked = std::get<platform::FilePicked>(*result).path;
    // Asks whether both paths lead to the same file, so a different spelling of the temporary
    // folder passes; the next check then makes sure that the accented letter and the tick came
    // back intact.
    EXPECT_TRUE(std::filesystem::equivalent(picked, file)) << platform::path_to_text(picked);
    EXPECT_NE(picked.native().find(L"Jo\u00E3o \u2713"), std::wstring::npos) << platform::path_to_text(picked);
  }
}

}  // namespace

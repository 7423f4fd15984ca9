// The video host as a real Win32 "STATIC" child of a real top-level window (run under Wine in
// CI): created hidden, named to the player, shown, moved and hidden by the playback rules,
// destroyed at shutdown. A window drawn by another process does not show in Wine's screenshots,
// so everything is checked through the window API.
#include <windows.h>

#include <cwctype>

#include "playback_fixture.h"

using namespace orbe;

namespace playback_test {
namespace {

struct Win32HostTest : PlaybackTest {
  // One main window for the suite: Wine takes seconds to take a top-level window down.
  static inline HWND main_window = nullptr;

  static void SetUpTestSuite() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"OrbePlaybackTestMain";
    RegisterClassW(&window_class);
    main_window = CreateWindowExW(0, L"OrbePlaybackTestMain", L"Orbe", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1120, 680,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
    if (main_window) ShowWindow(main_window, SW_SHOW);
    pump();
  }
  static void TearDownTestSuite() {
    if (main_window) DestroyWindow(main_window);
    main_window = nullptr;
  }

  void SetUp() override { ASSERT_NE(main_window, nullptr); }
  void TearDown() override {
    shutdown_player();
    pump();
  }

  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  platform::NativeWindow native() const {
    return platform::NativeWindow{platform::NativeWindowKind::Win32, reinterpret_cast<std::uintptr_t>(main_window),
                                  nullptr};
  }
  HWND host() const { return reinterpret_cast<HWND>(app.video_host->window.handle); }

  // The host's rectangle in the main window's client coordinates.
  HostRect client_rect() const {
    RECT r{};
    GetWindowRect(host(), &r);
    MapWindowPoints(HWND_DESKTOP, main_window, reinterpret_cast<POINT*>(&r), 2);
    return HostRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
};

// One test for the whole life of the host: every process under Wine pays seconds to open its
// first window.
TEST_F(Win32HostTest, StaticChildThroughAPlayback) {
  install_player("forever");
  add_item("Canal 1", "http://127.0.0.1:9/um.m3u8");

  create_video_host(app, native());
  ASSERT_TRUE(app.video_host);
  HWND child = host();
  EXPECT_EQ(GetParent(child), main_window);
  wchar_t class_name[32] = {};
  GetClassNameW(child, class_name, 32);
  std::wstring lowered(class_name);
  for (auto& c : lowered) c = static_cast<wchar_t>(std::towlower(c));
  EXPECT_EQ(lowered, L"static");
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  EXPECT_TRUE((style & WS_CHILD) && (style & WS_CLIPSIBLINGS));
  EXPECT_FALSE(IsWindowVisible(child)) << "created hidden";

  // The launch tells the player the handle, in signed decimal, and keeps the host hidden.
  play_item(app, 0);
  ASSERT_TRUE(app.player_process) << app.player_error.value_or("");
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  EXPECT_EQ(launches().front().at(6), "--wid=" + std::to_string(reinterpret_cast<std::intptr_t>(child)));
  place_video_host(app, PointRect{100, 40, 700, 440}, 1.5f);
  pump();
  EXPECT_FALSE(IsWindowVisible(child)) << "connecting";
  EXPECT_EQ(client_rect(), (HostRect{150, 60, 900, 600}));

  advance(std::chrono::milliseconds(2001));
  monitor_player(app);
  pump();
  EXPECT_TRUE(IsWindowVisible(child));
  place_video_host(app, PointRect{398, 60, 1112, 650}, 1.0f);
  pump();
  EXPECT_EQ(client_rect(), (HostRect{398, 60, 714, 590}));

  app.show_add_window = true;
  place_video_host(app, PointRect{0, 0, 10, 10}, 1.0f);
  pump();
  EXPECT_FALSE(IsWindowVisible(child));

  // Shutdown: the player ends without being waited for, and the window is destroyed.
  const long pid = process_id(*app.player_process);
  shutdown_player();
  EXPECT_FALSE(app.video_host);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(eventually([&] { return !process_exists(pid); }));
}

}  // namespace
}  // namespace playback_test

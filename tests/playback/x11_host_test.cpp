// The video host as a real X11 child window, in a private Xvfb: created hidden inside the main
// window, shown and moved by the playback rules, following the central area through the real
// frame cycle, destroyed at shutdown.
#include <memory>

#include "playback_fixture.h"
#include "private_xvfb.h"
#include "support/frame_driver.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

using namespace orbe;

namespace playback_test {
namespace {

std::vector<int> x_errors;
int record_error(Display*, XErrorEvent* event) {
  x_errors.push_back(event->error_code);
  return 0;
}

struct X11HostTest : PlaybackTest {
  // One server for the suite, started before any test empties PATH.
  static inline std::unique_ptr<PrivateXvfb> server;
  static void SetUpTestSuite() { server = std::make_unique<PrivateXvfb>(); }
  static void TearDownTestSuite() { server.reset(); }

  Display* display = nullptr;
  Window main_window = 0;

  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error();
    display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(record_error);
    x_errors.clear();
    const int screen = XDefaultScreen(display);
    main_window = XCreateSimpleWindow(display, XRootWindow(display, screen), 0, 0, 1120, 680, 0,
                                      XWhitePixel(display, screen), XWhitePixel(display, screen));
    XMapWindow(display, main_window);
    XSync(display, False);
  }
  void TearDown() override {
    shutdown_player();
    if (display) {
      XSync(display, False);
      EXPECT_EQ(x_errors, std::vector<int>{}) << "X errors";
      XCloseDisplay(display);
    }
  }

  platform::NativeWindow native() const {
    return platform::NativeWindow{platform::NativeWindowKind::X11, static_cast<std::uintptr_t>(main_window), display};
  }
  Window host_window() const { return static_cast<Window>(app.video_host->window.handle); }

  // What the server knows of the host: mapped state and geometry relative to its parent.
  struct Seen {
    int map_state = -1;
    HostRect rect;
    Window parent = 0;
  };
  Seen seen() {
    XSync(display, False);
    Seen s;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, host_window(), &attributes)) return s;
    s.map_state = attributes.map_state;
    s.rect = HostRect{attributes.x, attributes.y, attributes.width, attributes.height};
    Window root = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, host_window(), &root, &s.parent, &children, &count) && children) XFree(children);
    return s;
  }
};

TEST_F(X11HostTest, ChildOfTheMainWindowShownAndMovedByTheRules) {
  create_video_host(app, native());
  ASSERT_TRUE(app.video_host);
  EXPECT_EQ(seen().parent, main_window);
  EXPECT_EQ(seen().map_state, IsUnmapped);
  EXPECT_EQ(platform::child_window_id(app.video_host->window), static_cast<std::int64_t>(host_window()));

  app.player_process = platform::ChildProcess{};  // placement only asks whether there is one
  place_video_host(app, PointRect{100, 40, 700, 440}, 1.5f);
  EXPECT_EQ(seen().map_state, IsViewable);
  EXPECT_EQ(seen().rect, (HostRect{150, 60, 900, 600}));

  // An empty or inverted area must not be an X error (which would end the program).
  place_video_host(app, PointRect{50, 50, 50, 40}, 1.0f);
  EXPECT_EQ(app.host_rect, (HostRect{50, 50, 0, -10}));
  EXPECT_EQ(seen().rect, (HostRect{50, 50, 1, 1}));

  app.show_add_window = true;
  place_video_host(app, PointRect{0, 0, 10, 10}, 1.0f);
  EXPECT_EQ(seen().map_state, IsUnmapped);
  app.player_process.reset();

  const Window gone = host_window();
  destroy_video_host(app);
  EXPECT_FALSE(app.video_host);
  XSync(display, False);
  XWindowAttributes attributes{};
  EXPECT_FALSE(XGetWindowAttributes(display, gone, &attributes));
  XSync(display, False);
  EXPECT_EQ(x_errors, std::vector<int>{BadWindow});
  x_errors.clear();
}

TEST_F(X11HostTest, TheFrameCycleCreatesPlacesAndRevealsTheHost) {
  install_player("forever");
  add_item("Canal 1", "http://127.0.0.1:9/um.m3u8");
  FrameDriver driver;
  driver.host.native_window = native();
  driver.frames(app, 2);
  ASSERT_TRUE(app.video_host);

  auto central_content = [&] {
    auto central = driver.window_rect("##central_panel");
    EXPECT_TRUE(central);
    return pixel_rect(
        PointRect{central->first.x + 8, central->first.y + 8, central->second.x - 8, central->second.y - 8}, 1.0f);
  };
  EXPECT_EQ(app.host_rect, central_content());
  EXPECT_EQ(seen().rect, central_content());
  EXPECT_EQ(seen().map_state, IsUnmapped);

  // Enter plays the highlighted entry; mpv is told the host's id.
  ASSERT_EQ(app.catalogue.filtered(), (std::vector<std::uint32_t>{0}));
  app.selected_item = 0;
  driver.press(app, ImGuiKey_Enter);
  ASSERT_TRUE(app.player_process);
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  EXPECT_EQ(launches().front().at(6), "--wid=" + std::to_string(host_window()));
  EXPECT_TRUE(driver.host.redraw_requested) << "frames are drawn continuously while connecting";
  EXPECT_EQ(seen().map_state, IsUnmapped);

  advance(std::chrono::milliseconds(2001));
  driver.frame(app);
  EXPECT_EQ(app.status_text, "▶ Reproduzindo: Canal 1");
  EXPECT_EQ(seen().map_state, IsViewable);

  // A larger window, then full screen: the video follows the central area.
  driver.resize(ImVec2(1400, 900));
  driver.frame(app);
  const HostRect larger = central_content();
  EXPECT_EQ(larger.width, 1400 - 390 - 16);
  EXPECT_EQ(seen().rect, larger);
  driver.press(app, ImGuiKey_F11);
  ASSERT_TRUE(app.full_screen);
  EXPECT_EQ(app.host_rect, (HostRect{8, 8, 1400 - 16, 900 - 16}));
  EXPECT_EQ(seen().rect, (HostRect{8, 8, 1400 - 16, 900 - 16}));
  EXPECT_EQ(seen().map_state, IsViewable);

  // The add-playlist window hides it; closing it brings it back.
  app.show_add_window = true;
  driver.frame(app);
  EXPECT_EQ(seen().map_state, IsUnmapped);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.show_add_window);
  EXPECT_EQ(seen().map_state, IsViewable);

  const long pid = process_id(*app.player_process);
  shutdown(app);
  EXPECT_FALSE(app.video_host);
  EXPECT_TRUE(eventually([&] { return !process_exists(pid); }));
}

}  // namespace
}  // namespace playback_test

#include "shell/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <GLFW/glfw3.h>
#ifdef _WIN32
#define GLFW_EXPOSE_NATIVE_WIN32
#else
#define GLFW_EXPOSE_NATIVE_X11
#endif
#include <GLFW/glfw3native.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "platform/background.h"
#include "platform/file_dialog.h"
#include "playback/player.h"
#include "shell/frame.h"
#include "shell/state_report.h"
#include "sources/jobs.h"
#include "ui/assets.h"
#include "ui/fonts.h"
#include "ui/imgui_access.h"
#include "ui/style.h"

namespace orbe {

namespace {

constexpr int kWidth = 1120;
constexpr int kHeight = 680;
constexpr int kMinWidth = 720;
constexpr int kMinHeight = 480;
// After any event a few frames are drawn, so hover and click effects settle without further input.
constexpr int kSettleFrames = 3;
// Set by the background wake hook: some thread has something for the next frame.
std::atomic<bool> g_woken{false};

void set_icon(GLFWwindow* window) {
  const auto png = asset_icon_png();
  int w = 0;
  int h = 0;
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  if (pixels == nullptr) return;  // no icon of ours; the platform's default stays
  GLFWimage image{w, h, pixels};
  glfwSetWindowIcon(window, 1, &image);
  stbi_image_free(pixels);
}

platform::NativeWindow native_handle(GLFWwindow* window) {
  platform::NativeWindow native;
#ifdef _WIN32
  if (HWND hwnd = glfwGetWin32Window(window)) {
    native.kind = platform::NativeWindowKind::Win32;
    native.handle = reinterpret_cast<std::uintptr_t>(hwnd);
  }
#else
  // GLFW here is built for X11 only; under Wayland it runs through XWayland.
  const Window xwindow = glfwGetX11Window(window);
  if (xwindow != 0) {
    native.kind = platform::NativeWindowKind::X11;
    native.handle = static_cast<std::uintptr_t>(xwindow);
    native.display = glfwGetX11Display();
  }
#endif
  return native;
}

// The full-screen switch on the monitor that holds most of the window, and back to the exact
// windowed position and size.
struct WindowedPlacement {
  int x = 0, y = 0, width = kWidth, height = kHeight;
};

GLFWmonitor* monitor_of(GLFWwindow* window) {
  int wx = 0, wy = 0, ww = 0, wh = 0;
  glfwGetWindowPos(window, &wx, &wy);
  glfwGetWindowSize(window, &ww, &wh);
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  GLFWmonitor* best = glfwGetPrimaryMonitor();
  long best_area = -1;
  for (int i = 0; i < count; ++i) {
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitors[i], &mx, &my);
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    if (mode == nullptr) continue;
    const int ox = std::max(0, std::min(wx + ww, mx + mode->width) - std::max(wx, mx));
    const int oy = std::max(0, std::min(wy + wh, my + mode->height) - std::max(wy, my));
    const long area = static_cast<long>(ox) * oy;
    if (area > best_area) {
      best_area = area;
      best = monitors[i];
    }
  }
  return best;
}

void set_full_screen(GLFWwindow* window, WindowedPlacement& placement, bool on) {
  const bool is_full = glfwGetWindowMonitor(window) != nullptr;
  if (on == is_full) return;
  if (on) {
    glfwGetWindowPos(window, &placement.x, &placement.y);
    glfwGetWindowSize(window, &placement.width, &placement.height);
    GLFWmonitor* monitor = monitor_of(window);
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    if (mode == nullptr) return;
    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  } else {
    glfwSetWindowMonitor(window, nullptr, placement.x, placement.y, placement.width, placement.height, 0);
  }
}

// Set by GLFW when the window moves to a display of another scale; applied before the next frame.
bool g_scale_changed = false;

void on_content_scale(GLFWwindow*, float, float) { g_scale_changed = true; }

double refresh_interval(GLFWwindow* window) {
  GLFWmonitor* monitor = glfwGetWindowMonitor(window);
  if (monitor == nullptr) monitor = monitor_of(window);
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  const int hz = (mode && mode->refreshRate > 0) ? mode->refreshRate : 60;
  return 1.0 / hz;
}

}  // namespace

int run_app() {
  if (!glfwInit()) return 0;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);  // full screen stays up when focus goes elsewhere
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "Orbe");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Orbe");
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Orbe", nullptr, nullptr);
  if (window == nullptr) {
    glfwTerminate();
    return 0;
  }
  float scale_x = 1.0f, scale_y = 1.0f;
  glfwGetWindowContentScale(window, &scale_x, &scale_y);
  set_pixels_per_point(scale_x);
  glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(kMinWidth * scale_x)),
                          static_cast<int>(std::lround(kMinHeight * scale_y)), GLFW_DONT_CARE, GLFW_DONT_CARE);
  set_icon(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");
  setup_fonts();

  std::unique_ptr<PlayerApp> app = create_app();
  glfwSetWindowContentScaleCallback(window, on_content_scale);
  platform::set_wake_hook([] {
    g_woken = true;
    glfwPostEmptyEvent();
  });

  WindowedPlacement placement;
  FrameHost host;
  host.set_full_screen = [&](bool on) { set_full_screen(window, placement, on); };
  // The frame's own look at the pointer, kept so the pointer poll below can tell a movement.
  std::optional<platform::PointerPosition> framed_pointer;
  host.query_pointer = [&] {
    framed_pointer = platform::pointer_position(native_handle(window));
    return framed_pointer;
  };
  host.pick_playlist_file = [] {
    return platform::open_file_dialog(platform::FileFilter{"Playlists M3U", {"m3u", "m3u8"}});
  };

  StateReporter reporter;
  int settle = kSettleFrames;
  auto last_frame = std::chrono::steady_clock::now();
  while (!glfwWindowShouldClose(window)) {
    if (host.redraw_requested || settle > 0) {
      // Continuous frames, but no faster than the display refreshes (vsync may not hold, as
      // under Xvfb).
      const auto due = last_frame + std::chrono::duration<double>(refresh_interval(window));
      const auto now = std::chrono::steady_clock::now();
      if (now < due) glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
      glfwPollEvents();
      if (settle > 0) --settle;
    } else if (host.pointer_poll) {
      // The video covers the window and nothing tells it of the pointer: look at the pointer at a
      // low rate, and draw a frame only when an event came, the pointer moved, or the panel's
      // hide delay is running. Input that came brings its settling frames below.
      g_woken = false;
      while (!glfwWindowShouldClose(window)) {
        const auto asked = std::chrono::steady_clock::now();
        glfwWaitEventsTimeout(kPointerPollSeconds);
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - asked;
        if (waited.count() < kPointerPollSeconds * 0.9 || g_woken || input_events_pending()) break;
        if (app->pointer_away_since || platform::pointer_position(native_handle(window)) != framed_pointer) break;
      }
    } else {
      glfwWaitEvents();
      settle = kSettleFrames;
    }
    last_frame = std::chrono::steady_clock::now();

    if (g_scale_changed) {
      // Fonts are rasterised for the new factor on demand; sizes and the style follow it.
      g_scale_changed = false;
      glfwGetWindowContentScale(window, &scale_x, &scale_y);
      set_pixels_per_point(scale_x);
      apply_visual_style();
      glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(kMinWidth * scale_x)),
                              static_cast<int>(std::lround(kMinHeight * scale_y)), GLFW_DONT_CARE, GLFW_DONT_CARE);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // Frames with input are followed by a few more, so what the input changed is drawn without
    // waiting for another event; Dear ImGui also hands input that came in one poll (a press and
    // its release) to successive frames, which keeps this going until all of it is taken in.
    if (input_events_pending()) settle = kSettleFrames;
    ImGui::NewFrame();
    host.native_window = native_handle(window);
    reporter.before_frame();
    update(*app, host);
    ImGui::Render();

    int fb_width = 0, fb_height = 0;
    glfwGetFramebufferSize(window, &fb_width, &fb_height);
    glViewport(0, 0, fb_width, fb_height);
    // Clear colour (12, 12, 12) at alpha 180, premultiplied for the framebuffer.
    const float alpha = 180.0f / 255.0f;
    const float grey = 12.0f / 255.0f * alpha;
    glClearColor(grey, grey, grey, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);

    WindowFacts facts;
    glfwGetWindowSize(window, &facts.width, &facts.height);
    facts.full_screen_window = glfwGetWindowMonitor(window) != nullptr;
    reporter.after_frame(*app, facts);
  }

  // From here on no background thread reaches GLFW: a job or watcher that ends later finds no
  // hook, and its thread ends with the process.
  platform::set_wake_hook(nullptr);
  shutdown(*app);
  app.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
#ifdef _WIN32
  // Windows destroys a process's windows as the process ends. Destroying the main window here
  // would only add waiting: hiding a top-level window makes Wine wait for the window manager to
  // confirm it (two seconds when there is none), long after the window has gone from the screen.
  (void)window;
#else
  // Here the teardown is needed: it gives back what a full-screen window took from the X server
  // (the screen saver's settings), and costs nothing.
  glfwDestroyWindow(window);
  glfwTerminate();
#endif
  return 0;
}

}  // namespace orbe

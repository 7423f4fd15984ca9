#pragma once
// A one-line JSON summary of what the window shows, for the end-to-end tests: when the
// environment names a file in ORBE_STATE_FILE, a line is appended after every frame in which the
// summary changed. Without the variable nothing is computed.
#include <string>

#include "state/app.h"
#include "ui/item_hooks.h"

namespace orbe {

struct WindowFacts {
  int width = 0;  // the window's size in pixels
  int height = 0;
  bool full_screen_window = false;  // the window really is full screen (not only the flag)
};

std::string state_summary(const PlayerApp& app, const WindowFacts& window);

// The labelled widgets of a frame as a JSON list of [label, x, y, width, height] in the window's
// pixels, for a test that clicks by label.
std::string widgets_summary(const ItemRecorder& recorder);

class StateReporter {
 public:
  StateReporter();  // reads ORBE_STATE_FILE, and ORBE_STATE_WIDGETS ("1": report widget positions)
  // Call before the frame's widgets are declared.
  void before_frame();
  void after_frame(const PlayerApp& app, const WindowFacts& window);

 private:
  std::string path_;
  std::string last_;
  bool widgets_ = false;
  ItemRecorder recorder_;
};

}  // namespace orbe

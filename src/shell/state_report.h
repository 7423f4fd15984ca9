#pragma once
// A one-line JSON summary of what the window shows, for the end-to-end tests: when the
// environment names a file in ORBE_STATE_FILE, a line is appended after every frame in which the
// summary changed. Without the variable nothing is computed.
#include <string>

#include "shell/app.h"

struct WindowFacts {
  int width = 0;   // the window's size in pixels
  int height = 0;
  bool full_screen_window = false;  // the window really is full screen (not only the flag)
};

std::string state_summary(const PlayerApp& app, const WindowFacts& window);

class StateReporter {
 public:
  StateReporter();  // reads ORBE_STATE_FILE
  void after_frame(const PlayerApp& app, const WindowFacts& window);

 private:
  std::string path_;
  std::string last_;
};

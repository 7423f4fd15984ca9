#pragma once
// Playback: starting mpv for an entry, the attempts and their monitoring, the video host window.
#include <cstddef>

#include "platform/native_window.h"
#include "shell/app.h"

void launch_player(PlayerApp& app, std::size_t index);
void stop_player(PlayerApp& app);
void play_item(PlayerApp& app, std::size_t index);
void monitor_player(PlayerApp& app);

// A rectangle in toolkit points.
struct PointRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

void create_video_host(PlayerApp& app, const platform::NativeWindow& main_window);
void place_video_host(PlayerApp& app, const PointRect& content, float pixels_per_point);
// Shutdown's second step: destroys the window, if any.
void destroy_video_host(PlayerApp& app);

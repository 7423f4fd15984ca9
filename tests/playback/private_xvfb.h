#pragma once
// A private X server for one test: Xvfb on a display number it picks itself (-displayfd).
#include <string>

class PrivateXvfb {
 public:
  PrivateXvfb();  // check ok() before use
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1;
  std::string display_;
  std::string error_;
};

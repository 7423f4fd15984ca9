#pragma once
// The server end of a player's control connection, for tests: a real Unix socket or named pipe
// at the address the player would serve, driven step by step from the test's own thread. Every
// call returns at once.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FakeIpcServer {
 public:
  explicit FakeIpcServer(std::string address);  // listens at once
  ~FakeIpcServer();
  FakeIpcServer(const FakeIpcServer&) = delete;
  FakeIpcServer& operator=(const FakeIpcServer&) = delete;

  bool listening() const;
  // Takes a waiting client, if there is one and none is connected; true while one is connected.
  bool accept();
  // Reads what the client sent; the complete lines so far (each without its line break) are
  // appended to `received`. False once the client has closed its end.
  bool read();
  // Writes raw bytes to the connected client.
  void write(std::string_view bytes);
  // Ends the connection with the client (the server goes on listening).
  void drop_client();

  std::vector<std::string> received;

 private:
  // Appends what was read and moves each complete line to `received`.
  void take_lines(std::string_view bytes);
  struct System;
  std::unique_ptr<System> system_;
  std::string partial_;
};

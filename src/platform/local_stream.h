#pragma once
// A byte stream to a server on this machine that only our user can reach: a Unix socket in a
// private folder, or a named pipe on Windows. Every call returns at once; nothing here waits on
// the other side.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orbe {
namespace platform {

struct LocalStreamState;  // the system's handle and, on Windows, the transfers in flight

struct LocalStream {
  std::shared_ptr<LocalStreamState> state;
};

// The address a child process of ours is told to serve, unique to this process and `serial`:
// "<private folder>/<name>-<pid>-<serial>.sock" (the folder is $XDG_RUNTIME_DIR, else a 0700
// folder of ours in the temporary folder), or "\\.\pipe\<name>-<pid>-<serial>". Nothing when no
// private folder can be had or the path would be too long for a socket.
std::optional<std::string> private_stream_address(std::string_view name, unsigned long long serial);

// One try to connect, without waiting: nothing while no server listens there yet (or all its
// instances are busy).
std::optional<LocalStream> connect_local_stream(const std::string& address);

// Takes what it can of `bytes` towards the server and returns how many it took (0 while the way
// is full); nothing once the stream is broken.
std::optional<std::size_t> send_some(LocalStream& stream, std::string_view bytes);

// Appends whatever has arrived to `into`; false once the server has closed its end or the stream
// is broken (what arrived before that is still appended).
bool receive_available(LocalStream& stream, std::string& into);

// Closes our end; the stream is empty afterwards.
void close_local_stream(LocalStream& stream);

// Removes what a server left at the address (the socket file; nothing for a pipe).
void remove_stream_address(const std::string& address);

}  // namespace platform
}  // namespace orbe

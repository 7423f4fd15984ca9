// Local streams on Windows: the client end of a named pipe, opened for overlapped transfers so
// that neither a read nor a write ever waits on the server.
#include <windows.h>

#include <vector>

#include "platform/local_stream.h"

namespace orbe {
namespace platform {

namespace {

// One transfer that may still be in flight, with the buffer the system fills or empties and an
// event of its own (a read and a write can be in flight together on the one handle).
struct Transfer {
  OVERLAPPED overlapped{};
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<char> buffer;
  bool pending = false;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (event != nullptr) CloseHandle(event);
  }
  void prepare() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
  }
};

}  // namespace

struct LocalStreamState {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  Transfer read;
  Transfer write;
  bool broken = false;

  ~LocalStreamState() {
    if (pipe == INVALID_HANDLE_VALUE) return;
    // The buffers must outlive the transfers: cancel them and let them finish first.
    if (read.pending || write.pending) CancelIoEx(pipe, nullptr);
    DWORD n = 0;
    if (read.pending) GetOverlappedResult(pipe, &read.overlapped, &n, TRUE);
    if (write.pending) GetOverlappedResult(pipe, &write.overlapped, &n, TRUE);
    CloseHandle(pipe);
  }
};

namespace {

// Whether a transfer has ended, without waiting; `done` gets its byte count. False while it is
// still in flight; an ended transfer that failed marks the stream broken.
bool finished(LocalStreamState& s, Transfer& t, DWORD& done) {
  done = 0;
  if (!t.pending) return true;
  if (GetOverlappedResult(s.pipe, &t.overlapped, &done, FALSE)) {
    t.pending = false;
    return true;
  }
  if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
  t.pending = false;
  s.broken = true;
  return true;
}

// Starts a read into the read buffer; what completes at once is appended to `into`.
void start_read(LocalStreamState& s, std::string& into) {
  constexpr DWORD kChunk = 16384;
  while (!s.broken) {
    s.read.buffer.resize(kChunk);
    s.read.prepare();
    DWORD n = 0;
    if (ReadFile(s.pipe, s.read.buffer.data(), kChunk, &n, &s.read.overlapped)) {
      into.append(s.read.buffer.data(), n);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      s.read.pending = true;
      return;
    }
    if (error == ERROR_MORE_DATA) {  // a message pipe: the rest comes with the next read
      GetOverlappedResult(s.pipe, &s.read.overlapped, &n, FALSE);
      into.append(s.read.buffer.data(), n);
      continue;
    }
    s.broken = true;  // ERROR_BROKEN_PIPE: the server closed its end
  }
}

}  // namespace

std::optional<std::string> private_stream_address(std::string_view name, unsigned long long serial) {
  return "\\\\.\\pipe\\" + std::string(name) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(serial);
}

std::optional<LocalStream> connect_local_stream(const std::string& address) {
  if (address.empty()) return std::nullopt;
  const int length = MultiByteToWideChar(CP_UTF8, 0, address.data(), static_cast<int>(address.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, address.data(), static_cast<int>(address.size()), wide.data(), length);
  // Never WaitNamedPipe: a busy or absent pipe is simply tried again later.
  HANDLE pipe = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return std::nullopt;
  auto state = std::make_shared<LocalStreamState>();
  state->pipe = pipe;
  if (state->read.event == nullptr || state->write.event == nullptr) return std::nullopt;
  return LocalStream{std::move(state)};
}

std::optional<std::size_t> send_some(LocalStream& stream, std::string_view bytes) {
  if (!stream.state || stream.state->pipe == INVALID_HANDLE_VALUE) return std::nullopt;
  LocalStreamState& s = *stream.state;
  DWORD done = 0;
  if (!finished(s, s.write, done)) return 0;  // the last write is still on its way
  if (s.broken) return std::nullopt;
  if (bytes.empty()) return 0;
  s.write.buffer.assign(bytes.begin(), bytes.end());
  s.write.prepare();
  DWORD n = 0;
  if (!WriteFile(s.pipe, s.write.buffer.data(), static_cast<DWORD>(s.write.buffer.size()), &n, &s.write.overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) {
      s.broken = true;
      return std::nullopt;
    }
    s.write.pending = true;
  }
  // The bytes are ours now (copied into the transfer's buffer); they leave with it.
  return bytes.size();
}

bool receive_available(LocalStream& stream, std::string& into) {
  if (!stream.state || stream.state->pipe == INVALID_HANDLE_VALUE) return false;
  LocalStreamState& s = *stream.state;
  DWORD done = 0;
  if (!finished(s, s.read, done)) return true;
  if (s.read.pending == false && done > 0) into.append(s.read.buffer.data(), done);
  if (s.broken) return false;
  start_read(s, into);
  return !s.broken;
}

void close_local_stream(LocalStream& stream) { stream.state.reset(); }

void remove_stream_address(const std::string&) {}

}  // namespace platform
}  // namespace orbe

/*
 * Implements a line-collecting server for one client at a time, once over a Windows named pipe and
 * once over a Unix socket. The constructor opens the endpoint, accept() has to have taken a client
 * before read() or write() does anything, and drop_client() makes room for the next one. Both
 * read() versions hand raw chunks to the shared take_lines(), which keeps an unfinished line in
 * partial_ between calls.
 */
#include "fake_ipc_server.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#ifdef _WIN32

// One overlapped pipe instance, reused for every client in turn.
struct FakeIpcServer::System {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  OVERLAPPED connect{};
  // While true, the system still owns `connect` and may write to it, so it must neither move nor
  // be freed.
  bool connecting = false;
  bool connected = false;

  void listen() {
    connect = OVERLAPPED{};
    connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    connected = false;
    connecting = false;
    // An overlapped connect normally reports failure with ERROR_IO_PENDING. ERROR_PIPE_CONNECTED
    // means a client arrived before this call, so no completion will follow. After any other error
    // both flags stay false and accept() keeps returning false.
    if (ConnectNamedPipe(pipe, &connect)) {
      connected = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      connecting = true;
    }
  }
  void close_event() {
    if (connect.hEvent != nullptr) CloseHandle(connect.hEvent);
    connect.hEvent = nullptr;
  }
};

FakeIpcServer::FakeIpcServer(std::string address) : system_(std::make_unique<System>()) {
  const std::wstring name(address.begin(), address.end());  // pipe names here are ASCII
  system_->pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  if (system_->pipe != INVALID_HANDLE_VALUE) system_->listen();
}

FakeIpcServer::~FakeIpcServer() {
  if (system_->pipe != INVALID_HANDLE_VALUE) {
    CancelIoEx(system_->pipe, nullptr);
    DWORD n = 0;
    // Cancelling only requests the end, so this waits until the system has let go of `connect`,
    // which is freed along with System.
    if (system_->connecting) GetOverlappedResult(system_->pipe, &system_->connect, &n, TRUE);
    CloseHandle(system_->pipe);
  }
  system_->close_event();
}

bool FakeIpcServer::listening() const { return system_->pipe != INVALID_HANDLE_VALUE; }

bool FakeIpcServer::accept() {
  System& s = *system_;
  if (s.connected) return true;
  if (!s.connecting) return false;
  DWORD n = 0;
  // FALSE means no waiting: with no client yet the call fails, `connecting` stays set and a later
  // accept() asks again.
  if (GetOverlappedResult(s.pipe, &s.connect, &n, FALSE)) {
    s.connecting = false;
    s.connected = true;
  }
  return s.connected;
}

bool FakeIpcServer::read() {
  System& s = *system_;
  if (!s.connected) return false;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(s.pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    // Asking for just the bytes already there lets the read finish without waiting for more.
    std::string chunk(available, '\0');
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD n = 0;
    BOOL ok = ReadFile(s.pipe, chunk.data(), available, &n, &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(s.pipe, &overlapped, &n, TRUE);
    CloseHandle(overlapped.hEvent);
    if (!ok) return false;
    take_lines(std::string_view(chunk.data(), n));
  }
}

void FakeIpcServer::write(std::string_view bytes) {
  System& s = *system_;
  if (!s.connected) return;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD n = 0;
  if (!WriteFile(s.pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &overlapped) &&
      GetLastError() == ERROR_IO_PENDING)
    GetOverlappedResult(s.pipe, &overlapped, &n, TRUE);
  CloseHandle(overlapped.hEvent);
}

void FakeIpcServer::drop_client() {
  System& s = *system_;
  if (!s.connected) return;
  // Disconnecting discards whatever the client has not read, so the flush first waits for it to be
  // taken.
  FlushFileBuffers(s.pipe);
  DisconnectNamedPipe(s.pipe);
  // listen() overwrites `connect` with a new event, so the old handle has to be closed before it.
  s.close_event();
  partial_.clear();
  s.listen();
}

#else

struct FakeIpcServer::System {
  int listener = -1;
  int client = -1;
  std::string path;
};

FakeIpcServer::FakeIpcServer(std::string address) : system_(std::make_unique<System>()) {
  system_->path = address;
  sockaddr_un where{};
  // An address filling sun_path would leave no room for the terminating zero; the listener then
  // stays -1 and listening() is false.
  if (address.size() >= sizeof where.sun_path) return;
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, address.data(), address.size());
  ::unlink(address.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return;
  }
  // Set only after bind and listen succeeded, so the destructor removes the socket file only if
  // this object created it.
  system_->listener = fd;
}

FakeIpcServer::~FakeIpcServer() {
  if (system_->client >= 0) ::close(system_->client);
  if (system_->listener >= 0) {
    ::close(system_->listener);
    ::unlink(system_->path.c_str());
  }
}

bool FakeIpcServer::listening() const { return system_->listener >= 0; }

bool FakeIpcServer::accept() {
  System& s = *system_;
  if (s.client >= 0) return true;
  if (s.listener < 0) return false;
  s.client = ::accept4(s.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return s.client >= 0;
}

bool FakeIpcServer::read() {
  System& s = *system_;
  if (s.client < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(s.client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return false;
    // An empty queue or an interrupted call still counts as connected; lines taken in earlier
    // rounds stay in `received` either way.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    take_lines(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

void FakeIpcServer::write(std::string_view bytes) {
  System& s = *system_;
  std::size_t done = 0;
  while (s.client >= 0 && done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test process. A send may take only part of the bytes, hence `done`.
    const ssize_t n = ::send(s.client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The socket does not block, so a full buffer is waited on for up to 100 ms before the next
      // try.
      pollfd entry{s.client, POLLOUT, 0};
      ::poll(&entry, 1, 100);
    } else {
      return;
    }
  }
}

void FakeIpcServer::drop_client() {
  System& s = *system_;
  if (s.client >= 0) ::close(s.client);
  s.client = -1;
  // Otherwise half a line from this client would be joined to the next one's first line.
  partial_.clear();
}

#endif

// Chunks may split lines anywhere: "ab\ncd" yields "ab" and keeps "cd", then "e\n" completes
// "cde".
void FakeIpcServer::take_lines(std::string_view bytes) {
  partial_.append(bytes);
  std::size_t end = 0;
  while ((end = partial_.find('\n')) != std::string::npos) {
    received.push_back(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
}

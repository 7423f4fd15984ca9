// Local streams on POSIX systems: Unix sockets, non-blocking, in a folder only our user can
// enter.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/local_stream.h"

namespace orbe {
namespace platform {

struct LocalStreamState {
  int fd = -1;
  ~LocalStreamState() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// A folder that is ours alone: a real directory (not a link), owned by us, closed to others.
bool private_folder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::optional<std::string> runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && private_folder(runtime)) return std::string(runtime);
  // Without a runtime folder: one of ours in the temporary folder, made closed to others; one
  // that somebody else made first (or opened up) is not used.
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/orbe-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!private_folder(folder)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::string> private_stream_address(std::string_view name, unsigned long long serial) {
  const auto folder = runtime_folder();
  if (!folder) return std::nullopt;
  std::string address =
      *folder + "/" + std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".sock";
  if (address.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
  return address;
}

std::optional<LocalStream> connect_local_stream(const std::string& address) {
  sockaddr_un where{};
  if (address.empty() || address.size() >= sizeof where.sun_path) return std::nullopt;
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, address.data(), address.size());
  auto state = std::make_shared<LocalStreamState>();
  state->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (state->fd < 0) return std::nullopt;
  // A Unix socket connects at once or not at all (EAGAIN: the server's queue is full; try later).
  int result = 0;
  do {
    result = ::connect(state->fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return std::nullopt;
  return LocalStream{std::move(state)};
}

std::optional<std::size_t> send_some(LocalStream& stream, std::string_view bytes) {
  if (!stream.state || stream.state->fd < 0) return std::nullopt;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL: a server that went away gives EPIPE instead of ending our process.
    const ssize_t n = ::send(stream.state->fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return std::nullopt;
  }
  return done;
}

bool receive_available(LocalStream& stream, std::string& into) {
  if (!stream.state || stream.state->fd < 0) return false;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(stream.state->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;  // the server closed its end
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void close_local_stream(LocalStream& stream) { stream.state.reset(); }

void remove_stream_address(const std::string& address) {
  if (!address.empty()) ::unlink(address.c_str());
}

}  // namespace platform
}  // namespace orbe

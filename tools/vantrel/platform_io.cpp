/*
 * Wraps the file and waiting calls of Windows and POSIX under one set of functions, one half
 * compiled per platform. Wait returns 0 for a stop, 1 when the time is up, 2 when a read is due
 * and -1 on an error. On POSIX a stop travels through a pipe: StopDescriptor sets it up, the
 * signal handler writes a byte, and Wait and Stopped poll the other end without emptying it, so a
 * stop stays visible. The Windows half has no such pipe.
 */
#include "platform_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace vantrel_cli {
namespace io {

#ifdef _WIN32

// Binary mode, since text mode would turn CRLF into LF and so upset byte offsets.
int OpenRead(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
int OpenWrite(const std::string& path, bool fresh) {
  return ::_open(path.c_str(), _O_WRONLY | _O_BINARY | (fresh ? _O_CREAT | _O_TRUNC : 0),
                 _S_IREAD | _S_IWRITE);
}
void Close(int fd) { ::_close(fd); }
// _read does not take counts above INT_MAX, so a request is cut to 1 GiB and a larger one comes
// back short.
long long Read(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
}
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const int wrote = ::_write(fd, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
    if (wrote < 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}
bool SyncFile(int fd) { return ::_commit(fd) == 0; }
bool SyncDirectoryOf(const std::string&) { return true; }
bool Replace(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // MoveFileExA reports through GetLastError and not errno, so a caller that reads errno gets a
  // general I/O error instead of a stale value.
  errno = EIO;
  return false;
}
bool Truncate(int fd, unsigned long long size) {
  return ::_chsize_s(fd, static_cast<long long>(size)) == 0;
}
bool Seek(int fd, unsigned long long offset) {
  return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) >= 0;
}
bool SeekEnd(int fd) { return ::_lseeki64(fd, 0, SEEK_END) >= 0; }
bool InfoOf(int fd, FileInfo& info) {
  struct _stat64 s;
  if (::_fstat64(fd, &s) != 0) return false;
  info = {static_cast<unsigned long long>(s.st_size), 0, 0, (s.st_mode & _S_IFREG) != 0};
  return true;
}
bool InfoOf(const std::string& path, FileInfo& info) {
  struct _stat64 s;
  if (::_stat64(path.c_str(), &s) != 0) return false;
  info = {static_cast<unsigned long long>(s.st_size), 0, 0, (s.st_mode & _S_IFREG) != 0};
  return true;
}
bool InputWaiting(int) { return false; }
int Wait(int fd, int, int timeout_ms) {
  if (fd >= 0) return 2;  // the read that follows blocks until bytes come
  if (timeout_ms > 0) Sleep(static_cast<DWORD>(timeout_ms));
  return 1;
}
bool Stopped(int) { return false; }
int StopDescriptor() { return -1; }

#else

int OpenRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
int OpenWrite(const std::string& path, bool fresh) {
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (fresh ? O_CREAT | O_TRUNC : 0), 0644);
}
void Close(int fd) { ::close(fd); }
long long Read(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    // The stop handlers are installed without SA_RESTART, so a signal can break into read with
    // EINTR; that is no read error, and the call is repeated.
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}
bool SyncFile(int fd) { return ::fsync(fd) == 0; }
// After a rename the new name is durable only once its directory is synced. "a/b.csv" syncs "a",
// "/b.csv" syncs "/" and "b.csv" syncs ".".
bool SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}
bool Replace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
bool Truncate(int fd, unsigned long long size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
bool Seek(int fd, unsigned long long offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}
bool SeekEnd(int fd) { return ::lseek(fd, 0, SEEK_END) >= 0; }
namespace {
FileInfo Info(const struct stat& s) {
  return {static_cast<unsigned long long>(s.st_size), static_cast<unsigned long long>(s.st_dev),
          static_cast<unsigned long long>(s.st_ino), S_ISREG(s.st_mode)};
}
int g_stop_pipe[2] = {-1, -1};
// Only write is called, which is allowed in a signal handler, and errno is put back so that the
// interrupted code does not see it change. A full pipe loses nothing, as bytes are already waiting
// in it.
extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(g_stop_pipe[1], &byte, 1);
  errno = saved;
}
}  // namespace
bool InfoOf(int fd, FileInfo& info) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return false;
  info = Info(s);
  return true;
}
bool InfoOf(const std::string& path, FileInfo& info) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0) return false;
  info = Info(s);
  return true;
}
bool InputWaiting(int fd) {
  pollfd now = {fd, POLLIN, 0};
  // Also true at the end of input or on a hangup: it means a read would not block, not that bytes
  // are there.
  return ::poll(&now, 1, 0) > 0;
}
int Wait(int fd, int stop_fd, int timeout_ms) {
  // poll passes over a negative descriptor, so a stop_fd of -1 does not fire. The stop is tested
  // first and wins when both are ready.
  pollfd fds[2] = {{stop_fd, POLLIN, 0}, {fd, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, fd < 0 ? 1 : 2, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (fds[0].revents != 0) return 0;
    return fd >= 0 && fds[1].revents != 0 ? 2 : 1;
  }
}
bool Stopped(int stop_fd) {
  if (stop_fd < 0) return false;
  pollfd stop = {stop_fd, POLLIN, 0};
  return ::poll(&stop, 1, 0) > 0;
}
int StopDescriptor() {
  if (g_stop_pipe[0] >= 0) return g_stop_pipe[0];
  if (::pipe(g_stop_pipe) != 0) return -1;
  // Non-blocking, so that a full pipe cannot hang the handler. The handlers go in after the pipe
  // exists, or an early signal would write to descriptor -1.
  for (int fd : g_stop_pipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return g_stop_pipe[0];
}

#endif

}  // namespace io
}  // namespace vantrel_cli

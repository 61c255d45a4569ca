// The few operating-system calls the follower and its state file need, on
// POSIX systems and on Windows. Each returns false (or -1) with errno set
// when the call fails. On Windows there is no waiting on a pipe or a signal:
// output is written out before every read, and SIGINT or SIGTERM ends the
// process as they do by default (the state then stands at its last
// checkpoint, from which a restart continues exactly).
#ifndef VANTREL_TOOLS_PLATFORM_IO_H
#define VANTREL_TOOLS_PLATFORM_IO_H

#include <cstddef>
#include <string>

namespace vantrel_cli {
namespace io {

int OpenRead(const std::string& path);
// Opens for writing; with fresh, creates the file or cuts it to nothing.
int OpenWrite(const std::string& path, bool fresh);
void Close(int fd);
// Bytes read (0 at the end) or -1; retried on EINTR.
long long Read(int fd, char* buffer, std::size_t size);
// Writes all of it; false on an error.
bool WriteAll(int fd, const char* data, std::size_t size);
bool SyncFile(int fd);
// Flushes the directory entry of a renamed file to disk (nothing on Windows).
bool SyncDirectoryOf(const std::string& path);
// Renames from over to, replacing to.
bool Replace(const std::string& from, const std::string& to);
bool Truncate(int fd, unsigned long long size);
bool Seek(int fd, unsigned long long offset);
bool SeekEnd(int fd);

struct FileInfo {
  unsigned long long size = 0;
  unsigned long long device = 0;
  unsigned long long inode = 0;  // 0 where the system has none (Windows)
  bool regular = false;
};
bool InfoOf(int fd, FileInfo& info);
bool InfoOf(const std::string& path, FileInfo& info);

// Whether bytes are waiting on a pipe now (false where it cannot be known).
bool InputWaiting(int fd);
// Waits until fd is readable (fd -1: only for the stop descriptor), for at
// most timeout_ms (-1: no limit). 2 when fd is readable (or, on Windows, may
// be), 1 when the time ran out, 0 when the stop descriptor became readable,
// -1 on an error.
int Wait(int fd, int stop_fd, int timeout_ms);
// Whether the stop descriptor is readable now.
bool Stopped(int stop_fd);

// A descriptor that becomes readable on SIGINT or SIGTERM, after which they
// no longer end the process; -1 where there is none.
int StopDescriptor();

}  // namespace io
}  // namespace vantrel_cli

#endif

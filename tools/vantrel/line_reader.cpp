/*
 * Hands out the lines of a text, a pipe or a followed file one at a time, and keeps their numbers
 * and byte positions. Next takes lines through TakeLine and calls Fill when no complete one is
 * left; Fill reads, waits, and for a followed file asks Reopened whether it was replaced or cut
 * short. For a descriptor, offset_ counts the bytes of lines handed out and file_offset_ the bytes
 * read, so they differ by what is still buffered. A line is a view that the next Fill may
 * invalidate. Resume belongs before the first Next.
 */
#include "line_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform_io.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

// How often a followed file at its end is looked at again.
constexpr int kFollowPollMs = 20;
constexpr std::size_t kChunk = 1 << 16;

bool IsBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

LineReader::LineReader(std::string_view text) : text_(text), eof_(true) {}

LineReader::LineReader(int fd, std::string name, std::string follow_path)
    : fd_(fd), name_(std::move(name)), follow_path_(std::move(follow_path)) {}

LineReader::~LineReader() {
  // Only a descriptor that came with a path is closed; one without a path stays the caller's.
  if (!follow_path_.empty() && fd_ >= 0) io::Close(fd_);
}

bool LineReader::TakeLine(std::string_view& line, bool at_end) {
  const std::string_view rest = fd_ < 0 ? text_.substr(start_)
                                        : std::string_view(buffer_).substr(start_);
  const void* newline = std::memchr(rest.data(), '\n', rest.size());
  // From "ab\r\ncd" the first call gives "ab" and moves on 4 bytes; "cd" has no newline and is
  // given only with at_end.
  if (!newline && !(at_end && !rest.empty())) return false;
  const std::size_t length =
      newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - rest.data())
              : rest.size();
  const std::size_t used = length + (newline ? 1 : 0);
  start_ += used;
  offset_ += used;
  ++number_;
  line = rest.substr(0, length);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (at_start_) {
    at_start_ = false;
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.remove_prefix(3);
  }
  return true;
}

bool LineReader::Next(std::string_view& line) {
  for (;;) {
    bool taken = TakeLine(line, false);
    // A last line without a newline counts only where the input has ended; in a followed file it
    // may still be growing.
    if (!taken && eof_ && follow_path_.empty() && !stopped_) taken = TakeLine(line, true);
    if (taken) {
      if (IsBlank(line)) continue;
      if (check_header_) {
        // One look only: the first line after a restart that is not blank is dropped if it equals
        // the header, and otherwise is data.
        check_header_ = false;
        if (line == header_) continue;
      }
      return true;
    }
    if (fd_ < 0 || eof_ || stopped_) return false;
    Fill();
  }
}

// Waits until the input (a pipe) is readable, calling the idle function every
// idle_every_ms_ meanwhile, or until `timeout_ms` passes (a followed file);
// false when the stop descriptor became readable first.
bool LineReader::Wait(int timeout_ms) {
  const bool pipe = follow_path_.empty();
  for (;;) {
    // A followed file is not waited on itself, only the stop descriptor and the timeout. A result
    // of 0 means stop, and for a pipe 2 means readable.
    const int ready = io::Wait(pipe ? fd_ : -1, stop_fd_, pipe ? idle_every_ms_ : timeout_ms);
    if (ready < 0) throw InputError("cannot wait for '" + name_ + "': " + std::strerror(errno));
    if (ready == 0) {
      stopped_ = true;
      return false;
    }
    if (!pipe || ready == 2) return true;
    if (idle_) idle_();  // a pipe still quiet after idle_every_ms_
  }
}

bool LineReader::Reopened() {
  io::FileInfo now, open_file;
  if (!io::InfoOf(follow_path_, now)) return false;  // removed: wait for it
  if (!io::InfoOf(fd_, open_file)) {
    throw InputError("cannot read '" + name_ + "': " + std::strerror(errno));
  }
  const bool replaced = now.inode != open_file.inode || now.device != open_file.device;
  // Having read 500 bytes of a file that now holds 120 shows that it was cut, and reading starts
  // again at 0.
  const bool truncated = !replaced && open_file.size < file_offset_;
  if (!replaced && !truncated) return false;
  if (replaced) {
    // Opened before the old descriptor is closed, so fd_ stays usable if the new file is not there
    // yet.
    const int fd = io::OpenRead(follow_path_);
    if (fd < 0) return false;  // between a rename and a create: wait
    io::Close(fd_);
    fd_ = fd;
  } else if (!io::Seek(fd_, 0)) {
    throw InputError("cannot reread '" + name_ + "': " + std::strerror(errno));
  }
  buffer_.clear();
  start_ = 0;
  file_offset_ = 0;
  offset_ = 0;
  number_ = 0;
  at_start_ = true;
  restarted_ = true;
  check_header_ = !header_.empty();
  return true;
}

bool LineReader::Fill() {
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const bool follow = !follow_path_.empty();
  for (;;) {
    if (!follow) {
      // Nothing waiting on the pipe: write out what there is, then wait.
      if (!io::InputWaiting(fd_)) {
        if (idle_) idle_();
        if (!Wait(-1)) return false;
      }
    } else if (io::Stopped(stop_fd_)) {
      stopped_ = true;
      return false;
    }
    const std::size_t used = buffer_.size();
    buffer_.resize(used + kChunk);
    const long long got = io::Read(fd_, &buffer_[used], kChunk);
    if (got < 0) {
      buffer_.resize(used);
      throw InputError("cannot read '" + name_ + "': " + std::strerror(errno));
    }
    buffer_.resize(used + static_cast<std::size_t>(got));
    file_offset_ += static_cast<unsigned long long>(got);
    if (got > 0) return true;
    if (!follow) {
      eof_ = true;
      return false;
    }
    // A followed file at its end: wait, then look whether it was rotated.
    if (idle_) idle_();
    if (!Wait(kFollowPollMs)) return false;
    // True although the buffer is empty: Next finds no line and calls Fill again, which reads from
    // the new start.
    if (Reopened()) return true;
  }
}

void LineReader::Identity(unsigned long long& device, unsigned long long& inode) const {
  io::FileInfo info;
  // Zeros mean not known, as for a pipe; Resume then skips the comparison of identities.
  device = inode = 0;
  if (fd_ >= 0 && io::InfoOf(fd_, info) && info.regular) {
    device = info.device;
    inode = info.inode;
  }
}

void LineReader::Resume(unsigned long long offset, long long lines, unsigned long long device,
                        unsigned long long inode) {
  if (fd_ < 0) return;
  at_start_ = offset == 0 && lines == 0;
  io::FileInfo info;
  const bool known = io::InfoOf(fd_, info);
  if (known && info.regular && !follow_path_.empty() && (device != 0 || inode != 0) &&
      (info.device != device || info.inode != inode)) {
    std::fprintf(stderr, "vantrel: '%s' was replaced since the state was written; it is read "
                 "from its start\n", name_.c_str());
    at_start_ = true;
    restarted_ = true;
    check_header_ = !header_.empty();
    return;
  }
  if (known && info.regular) {
    if (info.size < offset) {
      throw InputError("'" + name_ + "' holds " + std::to_string(info.size) +
                       " bytes, fewer than the " + std::to_string(offset) +
                       " the state records as read: it is not the file the state belongs to");
    }
    if (!io::Seek(fd_, offset)) {
      throw InputError("cannot seek in '" + name_ + "': " + std::strerror(errno));
    }
    // Equal here because nothing is buffered yet.
    file_offset_ = offset_ = offset;
    number_ = lines;
    return;
  }
  // A pipe: read past the lines already taken.
  while (number_ < lines) {
    std::string_view line;
    // TakeLine rather than Next, because the count in lines includes blank lines.
    if (TakeLine(line, eof_)) continue;
    if (stopped_) return;
    if (eof_) {
      throw InputError(name_ + ": the input ends after " + std::to_string(number_) +
                       " lines, before the " + std::to_string(lines) +
                       " the state records as read");
    }
    Fill();
  }
  at_start_ = false;
}

}  // namespace vantrel_cli

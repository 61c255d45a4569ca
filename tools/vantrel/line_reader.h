// The tool's one line reader: over text already in memory, over a pipe or
// file as its bytes arrive, or over a file followed as it grows (appended
// rows awaited; reopened from its start when truncated or replaced, as log
// rotation does). Lines come without their line end (LF or CRLF); blank
// lines are skipped; a UTF-8 byte-order mark at the start of the input is
// dropped. Line numbers count every physical line from 1.
#ifndef VANTREL_TOOLS_LINE_READER_H
#define VANTREL_TOOLS_LINE_READER_H

#include <functional>
#include <string>
#include <string_view>

namespace vantrel_cli {

class LineReader {
 public:
  // Over text that stays alive as long as the reader.
  explicit LineReader(std::string_view text);
  // Over an open descriptor named `name` in messages. With follow_path set,
  // the end of the file is waited out and `follow_path` watched for
  // truncation and replacement; otherwise the end of input ends.
  LineReader(int fd, std::string name, std::string follow_path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next non-blank line, valid until the next call; false at the end of
  // the input or when stopped. A last line without a line end counts at the
  // end of a pipe or plain file, never in a followed file (it may still be
  // being written) nor when stopped. Throws InputError on a read error.
  bool Next(std::string_view& line);

  long long number() const { return number_; }
  // Bytes of the input up to and including the last line's line end.
  unsigned long long offset() const { return offset_; }
  // Set once a followed file has been reopened from its start.
  bool restarted() const { return restarted_; }
  bool stopped() const { return stopped_; }

  // Called whenever the reader is about to wait for input: the moment to
  // write out what has been computed; and, with every_ms at 0 or more, again
  // every every_ms milliseconds while the wait lasts.
  void OnIdle(std::function<void()> idle, int every_ms = -1) {
    idle_ = std::move(idle);
    idle_every_ms_ = every_ms;
  }
  // A descriptor whose readability stops the reader (a signal's pipe).
  void StopOn(int fd) { stop_fd_ = fd; }
  // A repeated header line at the start of a reopened file is skipped.
  void SkipRepeated(std::string header) { header_ = std::move(header); }

  // Continue a run: at a byte offset (a file) with its line count, or after
  // `lines` physical lines (a pipe). A followed file that is no longer the
  // one of `device` and `inode` (both 0: not known) was replaced meanwhile,
  // and is read from its start. Throws InputError if the input is shorter.
  void Resume(unsigned long long offset, long long lines, unsigned long long device,
              unsigned long long inode);
  // The open file's identity, (0, 0) where there is none.
  void Identity(unsigned long long& device, unsigned long long& inode) const;

 private:
  bool Fill();  // more bytes into buffer_; false at the end or when stopped
  bool Wait(int timeout_ms);  // false when stopped
  bool Reopened();
  bool TakeLine(std::string_view& line, bool at_end);

  std::string_view text_;  // the memory form
  int fd_ = -1;
  std::string name_;
  std::string follow_path_;
  std::string buffer_;
  std::size_t start_ = 0;  // of the unread part of buffer_
  bool eof_ = false;
  long long number_ = 0;
  unsigned long long offset_ = 0;
  unsigned long long file_offset_ = 0;  // bytes read from fd_
  bool at_start_ = true;
  bool restarted_ = false;
  bool stopped_ = false;
  bool check_header_ = false;
  int stop_fd_ = -1;
  int idle_every_ms_ = -1;
  std::string header_;
  std::function<void()> idle_;
};

}  // namespace vantrel_cli

#endif

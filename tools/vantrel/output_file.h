// Buffered output to standard output or to a file that appears only whole:
// a file is written under a temporary name beside its target and renamed
// over it by Commit, so a failed run leaves no partial file behind.
#ifndef VANTREL_TOOLS_OUTPUT_FILE_H
#define VANTREL_TOOLS_OUTPUT_FILE_H

#include <cstdio>
#include <string>
#include <string_view>

namespace vantrel_cli {

class OutputFile {
 public:
  // "" or "-" is standard output. Throws InputError if the file cannot be
  // created.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) Flush();
  }
  // Room for `size` bytes at the end of the buffer, to be filled in place
  // and then kept with Keep.
  char* Reserve(std::size_t size);
  void Keep(char* end) { buffer_.resize(static_cast<std::size_t>(end - buffer_.data())); }

  void Commit();  // throws InputError if anything could not be written

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  void Flush();

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace vantrel_cli

#endif

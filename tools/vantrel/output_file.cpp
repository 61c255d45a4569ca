/*
 * Collects output in a buffer and hands it to stdio in large pieces, either to standard output or
 * to a temporary file that Commit renames over the target. An empty temporary_ marks standard
 * output in the destructor and in Commit. Write failures are only remembered in failed_ while text
 * is produced, and Commit reports them.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "tool_error.h"

namespace vantrel_cli {

OutputFile::OutputFile(const std::string& path) {
  buffer_.reserve(kFlushSize + 4096);
  if (path.empty() || path == "-") {
    file_ = stdout;
    return;
  }
  target_ = path;
  std::random_device entropy;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".partial-%08x", static_cast<unsigned>(entropy()));
  temporary_ = path + suffix;
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (!file_) {
    throw InputError("cannot create '" + temporary_ + "' for '" + path +
                     "': " + std::strerror(errno));
  }
}

OutputFile::~OutputFile() {
  // Text still in the buffer is dropped here; it is not flushed.
  if (committed_ || temporary_.empty()) return;
  std::fclose(file_);
  std::remove(temporary_.c_str());
}

// The pointer returned holds only until the buffer next changes.
char* OutputFile::Reserve(std::size_t size) {
  if (buffer_.size() + size > buffer_.capacity()) Flush();
  const std::size_t used = buffer_.size();
  buffer_.resize(used + size);
  return &buffer_[used];
}

void OutputFile::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  buffer_.clear();
}

void OutputFile::Commit() {
  Flush();
  const std::string shown = temporary_.empty() ? "<stdout>" : target_;
  if (std::fflush(file_) != 0) failed_ = true;
  const int write_error = errno;
  if (temporary_.empty()) {
    committed_ = true;
    if (failed_) throw InputError("cannot write " + shown + ": " + std::strerror(write_error));
    return;
  }
  const bool closed = std::fclose(file_) == 0;
  // Set before anything below can throw, because the file is closed and the destructor must not
  // close it again.
  committed_ = true;
  if (failed_ || !closed) {
    std::remove(temporary_.c_str());
    throw InputError("cannot write '" + shown + "': " + std::strerror(write_error));
  }
  std::error_code error;
  // The error_code form lets the temporary file be removed before InputError is thrown.
  std::filesystem::rename(temporary_, target_, error);
  if (error) {
    std::remove(temporary_.c_str());
    throw InputError("cannot rename '" + temporary_ + "' to '" + target_ + "': " + error.message());
  }
}

}  // namespace vantrel_cli

// The saved place of a --follow run: every series' stream state in the
// stream library's own saved form, the input position, the output file's
// length and the run's options. One file, replaced whole: a temporary file
// beside it, written, flushed to disk, renamed over it, and the directory
// flushed, so a crash at any moment leaves either the old state or the new.
//
// Layout, little-endian: "VNTLFOLW", a format version (u32), the payload's
// length (u64), the payload, and a CRC-32 (IEEE) of everything before it.
#ifndef VANTREL_TOOLS_STATE_FILE_H
#define VANTREL_TOOLS_STATE_FILE_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv_reader.h"

namespace vantrel_cli {

struct SeriesState {
  std::string symbol;
  std::vector<std::string> streams;  // one saved stream per value column
  std::vector<float> previous;       // the last value per column, for --missing previous
  std::vector<unsigned char> has_previous;
  bool has_time = false;
  Instant last[2];  // the last row's time in each reading slot
  long long last_line = 0;
};

struct FollowState {
  // What a restart must match: (option, value) in a fixed order.
  std::vector<std::pair<std::string, std::string>> options;
  CsvLayout layout;
  std::string header_line;  // verbatim, or "" without a header
  unsigned long long input_offset = 0;  // bytes read, for a file
  long long input_lines = 0;            // physical lines read
  unsigned long long input_device = 0;  // the input file's identity, where the
  unsigned long long input_inode = 0;   // system has one (0 otherwise)
  unsigned long long output_length = 0; // bytes written to --output
  std::vector<SeriesState> series;
};

std::string EncodeState(const FollowState& state);

// A payload framed as a state file: magic, version, length, checksum.
std::string SealState(std::string_view payload);

// Throws InputError naming `name` for anything but a whole state of this
// format: a wrong magic or version, a bad checksum, a truncation, fields out
// of range. The stream states inside are checked by loading them.
FollowState DecodeState(std::string_view bytes, const std::string& name);

// Replaces the file at `path` with `bytes` as described above. Throws
// InputError when any step fails; the previous state then stays.
void WriteStateAtomically(const std::string& path, std::string_view bytes);

// The whole file, or false when there is none. Throws InputError when it
// exists but cannot be read.
bool ReadStateFile(const std::string& path, std::string& bytes);

}  // namespace vantrel_cli

#endif

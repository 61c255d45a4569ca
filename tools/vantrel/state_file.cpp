/*
 * Turns a follower's state into one checked block of bytes and back, and moves such blocks to and
 * from disk. EncodeState writes the fields through Encoder and has SealState frame them;
 * DecodeState tests the frame and then reads the fields through Decoder in the same order. Fields
 * carry no tags, so the writing and reading sides must change together, and a changed order needs
 * a new kVersion for older files to be refused.
 */
#include "state_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform_io.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

constexpr char kMagic[8] = {'V', 'N', 'T', 'L', 'F', 'O', 'L', 'W'};
constexpr std::uint32_t kVersion = 1;
// A state names at most this many of anything; a count above it is damage.
constexpr std::uint64_t kMaxCount = std::uint64_t(1) << 31;

// The table holds the result of eight shift steps for each byte value and is built on the first
// call. Entry 128 shifts down to 1 in seven steps and becomes 0xEDB88320 in the eighth. Empty
// input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    struct Table {
      std::uint32_t entries[256];
    } t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t.entries[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table.entries[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Appends fields lowest byte first, whatever the machine's own byte order: U32 of 0x01020304 gives
// 04 03 02 01. Signed values go through their unsigned form, so -1 becomes eight FF bytes.
class Encoder {
 public:
  void U8(unsigned value) { out_ += static_cast<char>(value & 0xFF); }
  void U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) U8(value >> (8 * i));
  }
  void U64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(value >> (8 * i)));
  }
  void I64(long long value) { U64(static_cast<std::uint64_t>(value)); }
  void F32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U32(bits);
  }
  void Text(std::string_view text) {
    U64(text.size());
    out_.append(text);
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads what Encoder writes and throws at the first value that does not fit. It holds a view of
// the bytes and a reference to the name, so both must outlive it. at_ never passes the end,
// because U8 and Text call Need before they advance.
class Decoder {
 public:
  Decoder(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  [[noreturn]] void Damaged(const std::string& why) const {
    throw InputError("the state file '" + name_ + "' is damaged (" + why +
                     "); it is left as it is: remove it to start afresh");
  }
  void Need(std::uint64_t size) const {
    // Compares with what is left instead of adding to at_, as the sum could wrap for a huge size.
    if (size > bytes_.size() - at_) Damaged("it ends early");
  }
  unsigned U8() {
    Need(1);
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::uint32_t U32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(U8()) << (8 * i);
    return value;
  }
  std::uint64_t U64() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(U8()) << (8 * i);
    return value;
  }
  long long I64() { return static_cast<long long>(U64()); }
  float F32() {
    const std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool Flag() {
    const unsigned value = U8();
    if (value > 1) Damaged("a flag is neither 0 nor 1");
    return value == 1;
  }
  // Bounds a count before anything is allocated or looped over, given the fewest bytes one item
  // can take. With 100 bytes left and 8 per item, 100 / 8 = 12, so 13 is refused. Dividing avoids
  // a product that could overflow.
  std::uint64_t Count(std::uint64_t each_at_least) {
    const std::uint64_t count = U64();
    if (count > kMaxCount || (each_at_least > 0 && count > (bytes_.size() - at_) / each_at_least)) {
      Damaged("a count is larger than the file");
    }
    return count;
  }
  std::string Text() {
    const std::uint64_t size = Count(1);
    Need(size);
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  const std::string& name_;
  std::size_t at_ = 0;
};

void EncodeLayout(Encoder& e, const CsvLayout& l) {
  e.U8(static_cast<unsigned char>(l.delimiter));
  e.U8(l.header);
  e.U64(l.names.size());
  for (const std::string& name : l.names) e.Text(name);
  e.U64(l.width);
  e.I64(l.first_line);
  e.U64(l.columns.size());
  for (std::size_t column : l.columns) e.U64(column);
  e.I64(l.by);
  e.I64(l.time);
  e.U8(l.time_decided);
  e.U8(l.time_named);
  e.U8(static_cast<unsigned>(l.form_count));
  for (int i = 0; i < l.form_count; ++i) e.U8(static_cast<unsigned>(l.forms[i]));
}

// Reads in EncodeLayout's order. The width is tested early because the value, symbol and time
// columns are then held against it; for the last two, -1 is allowed as well.
CsvLayout DecodeLayout(Decoder& d) {
  CsvLayout l;
  l.delimiter = static_cast<char>(d.U8());
  if (l.delimiter != ',' && l.delimiter != ';' && l.delimiter != '\t') {
    d.Damaged("an unknown delimiter");
  }
  l.header = d.Flag();
  const std::uint64_t names = d.Count(8);
  for (std::uint64_t i = 0; i < names; ++i) l.names.push_back(d.Text());
  const std::uint64_t width = d.U64();
  if (width == 0 || width > kMaxCount || (l.header && width != names)) {
    d.Damaged("the row width does not fit the header");
  }
  l.width = static_cast<std::size_t>(width);
  l.first_line = d.I64();
  if (l.first_line < 1) d.Damaged("the first line is not a line number");
  const std::uint64_t columns = d.Count(8);
  if (columns == 0) d.Damaged("no value column");
  for (std::uint64_t i = 0; i < columns; ++i) {
    const std::uint64_t column = d.U64();
    if (column >= width) d.Damaged("a value column beyond the row");
    l.columns.push_back(static_cast<std::size_t>(column));
  }
  l.by = d.I64();
  l.time = d.I64();
  if (l.by < -1 || l.by >= static_cast<long long>(width) || l.time < -1 ||
      l.time >= static_cast<long long>(width)) {
    d.Damaged("a symbol or time column beyond the row");
  }
  l.time_decided = d.Flag();
  l.time_named = d.Flag();
  l.form_count = static_cast<int>(d.U8());
  if (l.form_count > 2) d.Damaged("more than two readings of the time");
  for (int i = 0; i < l.form_count; ++i) {
    const unsigned form = d.U8();
    if (form > static_cast<unsigned>(TimeForm::kMonthFirst)) d.Damaged("an unknown time form");
    l.forms[i] = static_cast<TimeForm>(form);
  }
  return l;
}

[[noreturn]] void Failed(const std::string& what, const std::string& path) {
  throw InputError("cannot " + what + " '" + path + "': " + std::strerror(errno) +
                   "; the previous state stays");
}

}  // namespace

// No column count is written per series. DecodeState takes it from the layout, so each series must
// hold exactly layout.columns.size() streams, with previous and has_previous of the same length.
std::string EncodeState(const FollowState& state) {
  Encoder payload;
  payload.U64(state.options.size());
  for (const auto& [option, value] : state.options) {
    payload.Text(option);
    payload.Text(value);
  }
  EncodeLayout(payload, state.layout);
  payload.Text(state.header_line);
  payload.U64(state.input_offset);
  payload.I64(state.input_lines);
  payload.U64(state.input_device);
  payload.U64(state.input_inode);
  payload.U64(state.output_length);
  payload.U64(state.series.size());
  for (const SeriesState& s : state.series) {
    payload.Text(s.symbol);
    for (std::size_t k = 0; k < s.streams.size(); ++k) {
      payload.Text(s.streams[k]);
      payload.U8(s.has_previous[k]);
      payload.F32(s.previous[k]);
    }
    payload.U8(s.has_time);
    for (const Instant& instant : s.last) {
      payload.I64(instant.seconds);
      payload.I64(instant.fraction);
    }
    payload.I64(s.last_line);
  }
  return SealState(payload.out());
}

// The checksum is computed before its own four bytes are added. The frame adds 8 + 4 + 8 + 4 = 24
// bytes, so a payload of 100 makes a file of 124.
std::string SealState(std::string_view payload) {
  Encoder file;
  file.out().append(kMagic, sizeof kMagic);
  file.U32(kVersion);
  file.U64(payload.size());
  file.out() += payload;
  file.U32(Crc32(file.out()));
  return std::move(file.out());
}

// Tests go from the outside in. The version comes before length and checksum, so that a file of
// another format version is reported as such and not as damaged.
FollowState DecodeState(std::string_view bytes, const std::string& name) {
  Decoder header(bytes, name);
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    throw InputError("'" + name + "' is not a state file of vantrel --follow; it is left as it "
                     "is: give another --state, or remove it to start afresh");
  }
  for (std::size_t i = 0; i < sizeof kMagic; ++i) header.U8();
  const std::uint32_t version = header.U32();
  if (version != kVersion) {
    throw InputError("the state file '" + name + "' has format version " +
                     std::to_string(version) + ", which this vantrel does not read (it reads " +
                     std::to_string(kVersion) + "); it is left as it is");
  }
  const std::uint64_t length = header.U64();
  const std::size_t head = sizeof kMagic + 12;
  // The reads above have shown that the 20 bytes of head are there, so the first subtraction
  // cannot wrap, and the first test keeps the second one from wrapping. Exactly the 4 checksum
  // bytes may follow the payload.
  if (length > bytes.size() - head || bytes.size() - head - length != 4) {
    header.Damaged("its length is not the one recorded");
  }
  const std::string_view checked = bytes.substr(0, head + length);
  Decoder tail(bytes.substr(head + length), name);
  if (tail.U32() != Crc32(checked)) header.Damaged("its checksum does not match");

  Decoder d(bytes.substr(head, length), name);
  FollowState state;
  const std::uint64_t options = d.Count(16);
  for (std::uint64_t i = 0; i < options; ++i) {
    std::string option = d.Text();
    std::string value = d.Text();
    state.options.emplace_back(std::move(option), std::move(value));
  }
  state.layout = DecodeLayout(d);
  state.header_line = d.Text();
  state.input_offset = d.U64();
  state.input_lines = d.I64();
  state.input_device = d.U64();
  state.input_inode = d.U64();
  state.output_length = d.U64();
  if (state.input_lines < 0) d.Damaged("a negative line count");
  const std::size_t columns = state.layout.columns.size();
  // The size of the smallest series: 8 for the symbol's length; per column 8 + 1 + 4 = 13 for the
  // stream's length, the flag and the value; and 1 + 2 * 16 + 8 = 41 for the time flag, two
  // instants and the last line. One column makes 62 bytes. Both instants are stored even when
  // has_time is false.
  const std::uint64_t series = d.Count(8 + columns * 13 + 41);
  state.series.resize(static_cast<std::size_t>(series));
  for (SeriesState& s : state.series) {
    s.symbol = d.Text();
    s.streams.resize(columns);
    s.previous.resize(columns);
    s.has_previous.resize(columns);
    for (std::size_t k = 0; k < columns; ++k) {
      s.streams[k] = d.Text();
      s.has_previous[k] = d.Flag();
      s.previous[k] = d.F32();
    }
    s.has_time = d.Flag();
    for (Instant& instant : s.last) {
      instant.seconds = d.I64();
      instant.fraction = d.I64();
    }
    s.last_line = d.I64();
  }
  if (!d.AtEnd()) d.Damaged("bytes after its last field");
  return state;
}

// Only ENOENT counts as no file, and bytes is then left untouched. Any other error throws, so an
// unreadable state is not mistaken for a fresh start.
bool ReadStateFile(const std::string& path, std::string& bytes) {
  const int fd = io::OpenRead(path);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw InputError("cannot open the state file '" + path + "': " + std::strerror(errno));
  }
  bytes.clear();
  char chunk[1 << 16];
  for (;;) {
    const long long got = io::Read(fd, chunk, sizeof chunk);
    if (got < 0) {
      // Kept before Close, which may change errno.
      const int error = errno;
      io::Close(fd);
      throw InputError("cannot read the state file '" + path + "': " + std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  io::Close(fd);
  return true;
}

void WriteStateAtomically(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".partial";
  const int fd = io::OpenWrite(temporary, true);
  if (fd < 0) Failed("create", temporary);
  if (!io::WriteAll(fd, bytes.data(), bytes.size())) {
    io::Close(fd);
    Failed("write", temporary);
  }
  // The contents go to disk before the rename; otherwise the new name could get there first, and a
  // crash would leave a short or empty state under it.
  if (!io::SyncFile(fd)) {
    io::Close(fd);
    Failed("flush", temporary);
  }
  io::Close(fd);
  if (!io::Replace(temporary, path)) Failed("rename over", path);
  if (!io::SyncDirectoryOf(path)) Failed("flush the directory of", path);
}

}  // namespace vantrel_cli

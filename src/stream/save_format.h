// The saved state of a stream: the same bytes on every build. Little-endian,
// fixed widths, floats and doubles as their IEEE bit patterns:
//
//   magic "VTRS" | u16 format version | u16 function | i32 per parameter |
//   i64 samples committed | the function's state | u32 CRC-32 of all before
//
// The function's state is written field by field by the stream itself.
#ifndef VANTREL_SAVE_FORMAT_H
#define VANTREL_SAVE_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace vantrel {

constexpr unsigned char kStateMagic[4] = {'V', 'T', 'R', 'S'};
constexpr std::uint16_t kStateFormatVersion = 1;
constexpr std::size_t kChecksumBytes = 4;

// CRC-32 (the IEEE polynomial, reflected, as zlib and PNG use it).
std::uint32_t Crc32(const unsigned char* bytes, std::size_t size);

// Appends fields to a buffer; with no buffer it only counts, which is how
// the size of a state is found. Never writes past its capacity.
class StateWriter {
 public:
  StateWriter(unsigned char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void U16(std::uint16_t v) { Bytes(v, 2); }
  void U32(std::uint32_t v) { Bytes(v, 4); }
  void I32(std::int32_t v) { Bytes(static_cast<std::uint32_t>(v), 4); }
  void I64(std::int64_t v) { Bytes(static_cast<std::uint64_t>(v), 8); }
  // By reference, and read as bytes: a float or double passed or returned
  // by value on 32-bit x86 may go through the x87 unit, which quiets a
  // signalling NaN.
  void F32(const float& v);
  void F64(const double& v);
  void Raw(const unsigned char* bytes, std::size_t n);

  std::size_t Size() const { return size_; }

 private:
  void Bytes(std::uint64_t v, int n);

  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// Reads fields back; any read past the end fails the reader for good, and
// every later read gives zeros, so a parser checks Ok() once at the end.
class StateReader {
 public:
  StateReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bytes(4))); }
  std::int64_t I64() { return static_cast<std::int64_t>(Bytes(8)); }
  // Into the field itself, as its bit pattern (see StateWriter::F32).
  void F32(float& v);
  void F64(double& v);

  bool Ok() const { return ok_; }
  std::size_t Position() const { return position_; }

 private:
  std::uint64_t Bytes(int n);

  const unsigned char* bytes_;
  std::size_t size_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace vantrel

#endif

/*
 * Turns fields into little-endian bytes and back, and computes the checksum stored after them.
 * Integer and floating-point writes all pass through StateWriter::Bytes, which advances size_ even
 * without a buffer or past the capacity, so a counting run measures exactly what a writing run
 * needs. StateReader::Bytes is the matching gate for reads.
 */
#include "stream/save_format.h"

#include <cstring>

namespace vantrel {

std::uint32_t Crc32(const unsigned char* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void StateWriter::Bytes(std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i, ++size_)
    if (buffer_ != nullptr && size_ < capacity_)
      buffer_[size_] = static_cast<unsigned char>(v >> (8 * i));
}

void StateWriter::F32(const float& v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void StateWriter::F64(const double& v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Bytes(bits, 8);
}

void StateWriter::Raw(const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, ++size_)
    if (buffer_ != nullptr && size_ < capacity_) buffer_[size_] = bytes[i];
}

std::uint64_t StateReader::Bytes(int n) {
  // Written as a subtraction because position_ never exceeds size_, so it cannot wrap; a failed
  // read leaves position_ where it was.
  if (!ok_ || size_ - position_ < static_cast<std::size_t>(n)) {
    ok_ = false;
    return 0;
  }
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
  position_ += static_cast<std::size_t>(n);
  return v;
}

void StateReader::F32(float& v) {
  const std::uint32_t bits = U32();
  std::memcpy(&v, &bits, sizeof v);
}

void StateReader::F64(double& v) {
  const std::uint64_t bits = Bytes(8);
  std::memcpy(&v, &bits, sizeof v);
}

}  // namespace vantrel

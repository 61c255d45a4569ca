// Scratch series: the heap buffers a call borrows for its intermediate series.
#ifndef VANTREL_SCRATCH_SERIES_H
#define VANTREL_SCRATCH_SERIES_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vantrel {

// Byte size of a request for Count floats: Count x 4, or the largest size_t
// when Count is negative or the product does not fit. A bad Count therefore
// asks for an allocation that fails, never for a wrapped-around small one
// that the sample loops would overrun.
inline std::size_t ScratchRequestSize(int Count) {
  if (Count < 0) return SIZE_MAX;
  const std::uint64_t bytes = static_cast<std::uint64_t>(Count) * sizeof(float);
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

// N scratch series of Count floats each, requested in index order when the
// object is made and released in the same order when it goes out of scope,
// so every return path gives back what was taken. Contents are uninitialized:
// each user writes an entry before it reads it.
template <int N>
class ScratchSeries {
 public:
  explicit ScratchSeries(int Count) {
    const std::size_t bytes = ScratchRequestSize(Count);
    // SIZE_MAX is meant to fail. GCC's warning of it is turned off by the
    // build (the top CMakeLists.txt), not by a pragma here: R's package
    // checks refuse sources that silence diagnostics.
    for (int i = 0; i < N; ++i) series_[i] = static_cast<float*>(std::malloc(bytes));
  }
  ~ScratchSeries() {
    for (int i = 0; i < N; ++i) std::free(series_[i]);
  }
  ScratchSeries(const ScratchSeries&) = delete;
  ScratchSeries& operator=(const ScratchSeries&) = delete;

  // True when every request succeeded. Only meaningful for Count >= 1, since
  // a zero-byte request may legitimately return a null pointer.
  bool Complete() const {
    for (int i = 0; i < N; ++i)
      if (series_[i] == nullptr) return false;
    return true;
  }

  float* operator[](int i) const { return series_[i]; }

 private:
  float* series_[N];
};

}  // namespace vantrel

#endif

// A float array placed flush against an inaccessible page, so that the first
// read or write one entry past its end (or one entry before its start) faults
// at once instead of touching neighbouring memory.
#ifndef VANTREL_TESTS_ADVERSARIAL_PAGE_FENCED_ARRAY_H
#define VANTREL_TESTS_ADVERSARIAL_PAGE_FENCED_ARRAY_H

#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace adversarial {

enum class Flush { AgainstEnd, AgainstStart };

class PageFencedArray {
 public:
  // Count floats (none for Count <= 0, the pointer then sits on the fence)
  // in accessible pages between two inaccessible ones.
  PageFencedArray(int Count, Flush flush) : count_(Count > 0 ? Count : 0) {
    page_ = PageSize();
    const std::size_t bytes = static_cast<std::size_t>(count_) * sizeof(float);
    usable_ = ((bytes + page_ - 1) / page_) * page_;
    if (usable_ == 0) usable_ = page_;
    total_ = usable_ + 2 * page_;
#ifdef _WIN32
    base_ = static_cast<char*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    if (base_ == nullptr) return;
    DWORD old;
    if (!VirtualProtect(base_ + page_, usable_, PAGE_READWRITE, &old)) return;
#else
    void* p = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<char*>(p);
    if (mprotect(base_ + page_, usable_, PROT_READ | PROT_WRITE) != 0) return;
#endif
    char* const first = base_ + page_;
    data_ = reinterpret_cast<float*>(flush == Flush::AgainstStart ? first : first + usable_ - bytes);
    ready_ = true;
  }
  ~PageFencedArray() {
    if (base_ == nullptr) return;
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, total_);
#endif
  }
  PageFencedArray(const PageFencedArray&) = delete;
  PageFencedArray& operator=(const PageFencedArray&) = delete;

  bool Ready() const { return ready_; }
  float* data() { return data_; }

  void Fill(const float* values) {
    if (count_ > 0) std::memcpy(data_, values, static_cast<std::size_t>(count_) * sizeof(float));
  }

  // From here on a write anywhere in the array faults too.
  bool MakeReadOnly() {
#ifdef _WIN32
    DWORD old;
    return VirtualProtect(base_ + page_, usable_, PAGE_READONLY, &old) != 0;
#else
    return mprotect(base_ + page_, usable_, PROT_READ) == 0;
#endif
  }

 private:
  static std::size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  int count_;
  std::size_t page_ = 0, usable_ = 0, total_ = 0;
  char* base_ = nullptr;
  float* data_ = nullptr;
  bool ready_ = false;
};

}  // namespace adversarial

#endif

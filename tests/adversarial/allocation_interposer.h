// Sees every malloc and free the library makes while recording, and can make
// one chosen request fail, so that each scratch request can be refused in
// turn. On Linux the test executable defines malloc and free itself (the
// dynamic linker binds the library's calls to them first); on Windows the
// loaded DLL's import slots for msvcrt's malloc and free are redirected.
// Single-threaded use only: nothing else may allocate while recording.
#ifndef VANTREL_TESTS_ADVERSARIAL_ALLOCATION_INTERPOSER_H
#define VANTREL_TESTS_ADVERSARIAL_ALLOCATION_INTERPOSER_H

#include <cstddef>

namespace adversarial {

struct AllocationRequest {
  std::size_t bytes;
  void* result;  // null if refused here or by the allocator
  int frees;     // times free was called on result while recording
};

struct AllocationRecord {
  static constexpr int kMaxRequests = 32;
  AllocationRequest requests[kMaxRequests];
  int request_count;
  bool overflowed;    // more requests than kMaxRequests
  int null_frees;     // free(nullptr), harmless
  int foreign_frees;  // free of a pointer not obtained while recording
};

// Makes the hooks take effect for the library module named by path (Windows)
// or checks that they do (Linux). False when that is not possible.
bool InstallAllocationHooks(const char* library_path);

// Starts a new record; request number refuse (0-based; -1 for none) returns
// null without reaching the allocator.
void StartRecording(int refuse);
AllocationRecord StopRecording();

// Called by the platform hooks.
namespace interposer_detail {
bool Recording();
void* Request(std::size_t bytes, void* (*allocate)(std::size_t));
void Release(void* p);
}  // namespace interposer_detail

}  // namespace adversarial

#endif

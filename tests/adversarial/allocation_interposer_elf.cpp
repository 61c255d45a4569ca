// The executable's own malloc and free. The dynamic linker searches the
// executable first, so the library's calls bind here; each forwards to the
// next definition (the C library's, or a sanitizer's or valgrind's in front
// of it), which keeps every tool's view of the heap intact.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

#include "allocation_interposer.h"

namespace {

using MallocFunction = void* (*)(std::size_t);
using FreeFunction = void (*)(void*);

MallocFunction next_malloc = nullptr;
FreeFunction next_free = nullptr;

// dlsym may itself allocate while the next malloc is being looked up; those
// few requests are served from here and never freed.
alignas(std::max_align_t) unsigned char bootstrap[8192];
std::size_t bootstrap_used = 0;
bool resolving = false;

bool InBootstrap(void* p) {
  auto* c = static_cast<unsigned char*>(p);
  return c >= bootstrap && c < bootstrap + sizeof bootstrap;
}

void* BootstrapAllocate(std::size_t bytes) {
  const std::size_t align = alignof(std::max_align_t);
  const std::size_t start = (bootstrap_used + align - 1) / align * align;
  if (bytes > sizeof bootstrap - start) return nullptr;
  bootstrap_used = start + bytes;
  return bootstrap + start;
}

void Resolve() {
  resolving = true;
  next_malloc = reinterpret_cast<MallocFunction>(dlsym(RTLD_NEXT, "malloc"));
  next_free = reinterpret_cast<FreeFunction>(dlsym(RTLD_NEXT, "free"));
  resolving = false;
}

}  // namespace

extern "C" void* malloc(std::size_t bytes) {
  if (next_malloc == nullptr) {
    if (resolving) return BootstrapAllocate(bytes);
    Resolve();
  }
  if (adversarial::interposer_detail::Recording())
    return adversarial::interposer_detail::Request(bytes, next_malloc);
  return next_malloc(bytes);
}

extern "C" void free(void* p) {
  if (p != nullptr && InBootstrap(p)) return;
  if (next_free == nullptr) Resolve();
  if (adversarial::interposer_detail::Recording()) adversarial::interposer_detail::Release(p);
  next_free(p);
}

namespace adversarial {

// The hooks are in place by linking; a probe request proves that calls
// through the C library's malloc symbol arrive here.
bool InstallAllocationHooks(const char* /*library_path*/) {
  StartRecording(-1);
  void* volatile probe = malloc(24);
  free(probe);
  const AllocationRecord r = StopRecording();
  return r.request_count == 1 && r.requests[0].frees == 1;
}

}  // namespace adversarial

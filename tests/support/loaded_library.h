// The library loaded as a host loads it, with its five functions resolved by
// name (dlopen/dlsym, LoadLibrary/GetProcAddress).
#ifndef VANTREL_TESTS_LOADED_LIBRARY_H
#define VANTREL_TESTS_LOADED_LIBRARY_H

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "support/vantrel_api.h"

namespace testing_support {

// The path the build passes in: the library's full path on ELF systems; on
// Windows the file name, found beside the test or through PATH as a host
// would find it.
inline const char* LibraryPath() { return VANTREL_LIBRARY_PATH; }

// One reference to the module, taken on construction, dropped on destruction.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* path = LibraryPath()) {
#ifdef _WIN32
    handle_ = LoadLibraryA(path);
#else
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle_ == nullptr) return;
    api_.Highpass = Resolve<decltype(api_.Highpass)>("Highpass");
    api_.SuperSmoother = Resolve<decltype(api_.SuperSmoother)>("SuperSmoother");
    api_.SimplePredictor = Resolve<decltype(api_.SimplePredictor)>("SimplePredictor");
    api_.GriffithsPredictor = Resolve<decltype(api_.GriffithsPredictor)>("GriffithsPredictor");
    api_.GriffithsDominantCycle =
        Resolve<decltype(api_.GriffithsDominantCycle)>("GriffithsDominantCycle");
  }
  ~LoadedLibrary() {
    if (handle_ == nullptr) return;
#ifdef _WIN32
    FreeLibrary(handle_);
#else
    dlclose(handle_);
#endif
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr && api_.Complete(); }
  const VantrelApi& api() const { return api_; }

  // Any exported name, or null: for checking what else the module exports.
  void* Symbol(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
    return dlsym(handle_, name);
#endif
  }
#ifdef _WIN32
  void* Ordinal(int ordinal) const {
    return reinterpret_cast<void*>(GetProcAddress(handle_, MAKEINTRESOURCEA(ordinal)));
  }
#endif

 private:
  template <class Function>
  Function Resolve(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  VantrelApi api_;
};

// True while the module is mapped in this process (without loading it).
inline bool LibraryResident(const char* path = LibraryPath()) {
#ifdef _WIN32
  return GetModuleHandleA(path) != nullptr;
#else
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

}  // namespace testing_support

#endif

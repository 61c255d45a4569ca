// The one lock of the stream library, around its list of shared angle
// tables. A slim reader/writer lock on Windows and a pthread mutex
// elsewhere, both statically initialized, so that nothing runs when the
// library is loaded and VantrelStream.dll imports only the system's DLLs.
#ifndef VANTREL_REGISTRY_LOCK_H
#define VANTREL_REGISTRY_LOCK_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace vantrel {

class RegistryLock {
 public:
  RegistryLock() { Lock(); }
  ~RegistryLock() { Unlock(); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

 private:
#if defined(_WIN32)
  static SRWLOCK& Handle() {
    static SRWLOCK lock = SRWLOCK_INIT;
    return lock;
  }
  static void Lock() { AcquireSRWLockExclusive(&Handle()); }
  static void Unlock() { ReleaseSRWLockExclusive(&Handle()); }
#else
  static pthread_mutex_t& Handle() {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    return lock;
  }
  static void Lock() { pthread_mutex_lock(&Handle()); }
  static void Unlock() { pthread_mutex_unlock(&Handle()); }
#endif
};

}  // namespace vantrel

#endif

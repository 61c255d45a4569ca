// Runs body(0) .. body(threads-1) on that many threads at once, released
// together so that the calls overlap. Native threads on Windows, where the
// toolchain's win32 thread model has no std::thread.
#ifndef VANTREL_TESTS_ADVERSARIAL_RUN_CONCURRENTLY_H
#define VANTREL_TESTS_ADVERSARIAL_RUN_CONCURRENTLY_H

#include <atomic>
#include <functional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

namespace adversarial {

inline void LetOthersRun() {
#ifdef _WIN32
  SwitchToThread();
#else
  std::this_thread::yield();
#endif
}

// False if not every thread could be started (those that were still ran).
inline bool RunConcurrently(int threads, const std::function<void(int)>& body) {
  std::atomic<int> waiting{threads};
  struct Task {
    const std::function<void(int)>* body;
    std::atomic<int>* waiting;
    int index;
    void operator()() const {
      // Start barrier: nobody calls the library until every thread exists.
      waiting->fetch_sub(1);
      while (waiting->load() > 0) LetOthersRun();
      (*body)(index);
    }
#ifdef _WIN32
    static DWORD WINAPI Start(LPVOID task) {
      (*static_cast<Task*>(task))();
      return 0;
    }
#endif
  };
  std::vector<Task> tasks;
  for (int i = 0; i < threads; ++i) tasks.push_back({&body, &waiting, i});
#ifdef _WIN32
  std::vector<HANDLE> handles;
  for (Task& task : tasks) {
    HANDLE h = CreateThread(nullptr, 0, &Task::Start, &task, 0, nullptr);
    if (h == nullptr) break;
    handles.push_back(h);
  }
  const int started = static_cast<int>(handles.size());
  waiting.fetch_sub(threads - started);
  WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
  for (HANDLE h : handles) CloseHandle(h);
  return started == threads;
#else
  std::vector<std::thread> running;
  for (Task& task : tasks) running.emplace_back(task);
  for (std::thread& t : running) t.join();
  return true;
#endif
}

}  // namespace adversarial

#endif

#include "stream/shared_angle_table.h"

#include <cstdlib>
#include <new>

#include "stream/registry_lock.h"

namespace vantrel {

struct SharedAngleTable {
  SharedAngleTable(int lower, int upper, int length, TableLayout layout_)
      : LowerBound(lower),
        UpperBound(upper),
        Length(length),
        layout(layout_),
        table(lower, upper - lower + 1, length, layout_) {}

  int LowerBound;
  int UpperBound;
  int Length;
  TableLayout layout;
  long long holders = 1;  // changed only under the registry lock
  SharedAngleTable* next = nullptr;
  AngleTable table;
};

namespace {

// The tables held by some stream, in a singly linked list: there are few
// settings in any one program, and the list is searched only when a stream
// is opened or loaded.
SharedAngleTable* registry = nullptr;

SharedAngleTable* Find(int lower, int upper, int length, TableLayout layout) {
  for (SharedAngleTable* t = registry; t != nullptr; t = t->next)
    if (t->LowerBound == lower && t->UpperBound == upper && t->Length == length &&
        t->layout.lanes == layout.lanes &&
        t->layout.max_vectors == layout.max_vectors)
      return t;
  return nullptr;
}

void Destroy(SharedAngleTable* t) {
  t->~SharedAngleTable();
  std::free(t);
}

}  // namespace

const SharedAngleTable* AcquireAngleTable(int lower, int upper, int length, TableLayout layout) {
  {
    RegistryLock lock;
    if (SharedAngleTable* t = Find(lower, upper, length, layout)) {
      ++t->holders;
      return t;
    }
  }
  // Made outside the lock (thousands of cos and sin calls), then entered
  // unless another thread entered the same setting meanwhile.
  void* memory = std::malloc(sizeof(SharedAngleTable));
  if (memory == nullptr) return nullptr;
  SharedAngleTable* made = new (memory) SharedAngleTable(lower, upper, length, layout);
  if (!made->table.Available()) {
    Destroy(made);
    return nullptr;
  }
  SharedAngleTable* loser = nullptr;
  SharedAngleTable* result = made;
  {
    RegistryLock lock;
    if (SharedAngleTable* t = Find(lower, upper, length, layout)) {
      ++t->holders;
      loser = made;
      result = t;
    } else {
      made->next = registry;
      registry = made;
    }
  }
  if (loser != nullptr) Destroy(loser);
  return result;
}

void RetainAngleTable(const SharedAngleTable* shared) {
  RegistryLock lock;
  ++const_cast<SharedAngleTable*>(shared)->holders;
}

void ReleaseAngleTable(const SharedAngleTable* shared) {
  if (shared == nullptr) return;
  SharedAngleTable* gone = nullptr;
  {
    RegistryLock lock;
    SharedAngleTable* t = const_cast<SharedAngleTable*>(shared);
    if (--t->holders == 0) {
      for (SharedAngleTable** link = &registry; *link != nullptr; link = &(*link)->next) {
        if (*link == t) {
          *link = t->next;
          break;
        }
      }
      gone = t;
    }
  }
  if (gone != nullptr) Destroy(gone);
}

const AngleTable& TableOf(const SharedAngleTable* shared) { return shared->table; }

}  // namespace vantrel

/*
 * Keeps one shared record that the malloc and free hooks fill between StartRecording and
 * StopRecording. Request numbers each allocation and forwards it, except the one chosen for
 * refusal; Release then matches each freed pointer to its request.
 */
#include "allocation_interposer.h"

namespace adversarial {
namespace {

bool recording = false;
int refuse_request = -1;
AllocationRecord record;

}  // namespace

void StartRecording(int refuse) {
  record = AllocationRecord{};
  refuse_request = refuse;
  recording = true;
}

AllocationRecord StopRecording() {
  recording = false;
  return record;
}

namespace interposer_detail {

bool Recording() { return recording; }

void* Request(std::size_t bytes, void* (*allocate)(std::size_t)) {
  const int index = record.request_count++;
  void* p = index == refuse_request ? nullptr : allocate(bytes);
  if (index < AllocationRecord::kMaxRequests)
    record.requests[index] = AllocationRequest{bytes, p, 0};
  else
    record.overflowed = true;
  return p;
}

void Release(void* p) {
  if (p == nullptr) {
    ++record.null_frees;
    return;
  }
  const int known = record.request_count < AllocationRecord::kMaxRequests
                        ? record.request_count
                        : AllocationRecord::kMaxRequests;
  for (int i = 0; i < known; ++i) {
    // The allocator may hand out a freed address again, so only an entry not yet freed matches. A
    // second free of one pointer therefore counts as foreign.
    if (record.requests[i].result == p && record.requests[i].frees == 0) {
      ++record.requests[i].frees;
      return;
    }
  }
  ++record.foreign_frees;
}

}  // namespace interposer_detail
}  // namespace adversarial

// Redirects the loaded DLL's import address table slots for msvcrt's malloc
// and free to hooks in this executable. Only the DLL's own calls are seen;
// the hooks forward to the functions the slots held.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "allocation_interposer.h"

namespace {

using MallocFunction = void*(__cdecl*)(std::size_t);
using FreeFunction = void(__cdecl*)(void*);

// Both are filled from the import slots before the hooks are written there, so a redirected call
// finds its target already set.
MallocFunction original_malloc = nullptr;
FreeFunction original_free = nullptr;

void* __cdecl HookedMalloc(std::size_t bytes) {
  if (adversarial::interposer_detail::Recording())
    return adversarial::interposer_detail::Request(bytes, original_malloc);
  return original_malloc(bytes);
}

void __cdecl HookedFree(void* p) {
  if (adversarial::interposer_detail::Recording()) adversarial::interposer_detail::Release(p);
  original_free(p);
}

// The page holding an import slot may be read-only, so it is made writable for the store and its
// former protection is then put back. On false the slot is unchanged.
bool WriteSlot(ULONG_PTR* slot, ULONG_PTR value) {
  DWORD old;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
  return true;
}

}  // namespace

namespace adversarial {

// Walks the module's import tables in memory and swaps the two slots. True means that both malloc
// and free were found and redirected.
bool InstallAllocationHooks(const char* library_path) {
  static bool installed = false;
  if (installed) return true;  // a second pass would hook the hooks
  // This finds only a module that is already loaded and does not add a reference, so the DLL must
  // be loaded before this call.
  HMODULE module = GetModuleHandleA(library_path);
  if (module == nullptr) return false;
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;

  bool malloc_found = false, free_found = false;
  // Table addresses are offsets from the load base, and a descriptor whose Name is zero ends the
  // list.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") != 0) continue;
    // The two arrays run in parallel: the first still holds the import names after loading, while
    // the loader has overwritten the second with function addresses. Both pointers must advance
    // together, so that each name belongs to its slot.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const char*>(
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      auto* slot = reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
      if (std::strcmp(name, "malloc") == 0 && !malloc_found) {
        original_malloc = reinterpret_cast<MallocFunction>(*slot);
        malloc_found = WriteSlot(slot, reinterpret_cast<ULONG_PTR>(&HookedMalloc));
      } else if (std::strcmp(name, "free") == 0 && !free_found) {
        original_free = reinterpret_cast<FreeFunction>(*slot);
        free_found = WriteSlot(slot, reinterpret_cast<ULONG_PTR>(&HookedFree));
      }
    }
  }
  installed = malloc_found && free_found;
  return installed;
}

}  // namespace adversarial

// The allocator each reflected class takes its objects from. It hands every block straight to
// the heap and keeps none of its own, so the address sanitizer sees each object on its own.
#pragma once

#include <cstddef>

namespace nsQV {

class QvMemoryPool {
 public:
  int nSize;

  constexpr explicit QvMemoryPool(int size) : nSize(size) {}

  void* malloc();        // a new block of nSize bytes
  void free(void* block);
  bool release_memory() { return true; }  // nothing is cached, so nothing to give back
  bool purge_memory() { return true; }

  // While held, freed blocks go back to the heap only when the hold ends, so no new object
  // takes the address of one destroyed meanwhile: the collector knows the objects it destroys
  // by address. Holds nest.
  static void HoldFreedBlocks();
  static void ReturnHeldBlocks();

  // Counts the bytes the engine's allocators (this one and the script state's) take from the heap
  // and give back. When what they hold falls well below its peak (a scene torn down, a
  // collection, a script's values collected), the heap hands its free pages back to the system
  // instead of holding them for ever; a steady churn of allocations never asks for that.
  static void NoteHeld(std::ptrdiff_t change);
};

}  // namespace nsQV

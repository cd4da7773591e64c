// The allocator each reflected class takes its objects from. It hands every block straight to
// the heap and keeps none of its own, so the address sanitizer sees each object on its own.
#pragma once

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
};

}  // namespace nsQV

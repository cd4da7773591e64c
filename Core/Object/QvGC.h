// The reference graph and the collector. Every reference an object holds to another is a record
// (master slot, dependent slot) and a count on the dependent's slot. Releasing the last reference
// to a collectable object (QVOF_GC) destroys it; a collection, run when a script asks and at
// exit, also destroys the collectable objects that nothing kept alive reaches any more.
//
// Kept alive means reached from the root, or held by an object the collector never destroys
// (one not flagged QVOF_GC). Masters flagged QVOF_IGNORE_GC (components, classes, descriptors,
// property lists, the root) are recorded as the root, so what they hold is held from the root.
#pragma once

#include <cstdint>

#include "Core/Base/QvArray.h"

namespace nsQV {

class QvObject;

struct QvGCItem {
  uint32_t uMasterIndex;
  uint32_t uDependentIndex;
};

extern QvTArray<QvGCItem> GRefList;    // references collected and not yet cancelled
extern QvTArray<QvGCItem> GUnRefList;  // references released since the last collection
extern QvObject* GGCRoot;              // "GCRoot", flagged QVOF_IGNORE_GC, not registered

// Sizes the arrays, takes over the object table's collector hooks and creates the root. Runs
// once per start.
bool InitGC();
void CollectRef(QvObject* dependent, QvObject* master);
// Releasing a QVOF_IGNORE_GC dependent destroys it (this is how lists die with their property).
void ReleaseRef(QvObject* dependent, QvObject* master);
void AttachToGCRoot(QvObject* object);
void DetachFromGCRoot(QvObject* object);

// A full collection, printing three report lines on standard output. True when destroying the
// unreachable objects released no further reference; the releases they made are cancelled by
// the next collection. Asked for by a destructor during a collection, it and ExitGC log a
// "CoreError" line and do nothing.
bool GC();
// The final collection: releases everything the root holds, collects until nothing is left to
// release, destroys the root, logs the objects left and frees the arrays.
void ExitGC();

// The per-slot arrays, grown with the object table. Every index past its array stops the
// program. The Remove forms shift later slots down: for scripts only.
void AddObjectIndex(uint32_t index);
void AddObjRefCount(int32_t count);
void ResetObjRefCount(uint32_t index);
int32_t* GetObjRefCount(uint32_t index);
int32_t IncreaseRefCount(uint32_t index);
int32_t DecreaseRefCount(uint32_t index);
uint32_t* GetIndexOfObjIdx(uint32_t index);  // the slot's index; bit 31 marks it during a collection
void RemoveObjectIndex(uint32_t index);
void RemoveObjRefCount(uint32_t index);
uint32_t GetRefListCount();
uint32_t GetUnRefListCount();
// The references held now: those collected less those released since. A collection cancels the
// two in pairs, which leaves this as it was.
uint32_t GetLiveRefCount();

}  // namespace nsQV

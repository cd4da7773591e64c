// The reflected-class pattern. A native class X deriving from P writes QV_CLASS(X, P) in its
// body and QV_IMPLEMENT_CLASS(X) in one source file, and defines its static RegisteProperties.
// That gives X its class name, its class object (created on first use, after its parent's, so
// the class tree is complete whatever order classes are first asked for), a construct function
// and a memory pool sized to X from which every X object comes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Base/QvAssert.h"
#include "Core/Base/QvMemoryPool.h"
#include "Core/Base/QvNameTemplate.h"

namespace nsQV {

class QvClass;
class QvObject;

// Creates the class object of a native class once its parent's exists (in QvClass.cpp).
QvClass* CreateReflectedClass(QvClass*& slot, const TName& name, QvClass* (*parent)(), const TName& parentName,
                              QvObject* (*construct)());

}  // namespace nsQV

#define QV_CLASS_STATICS(X)                                                              \
 public:                                                                                 \
  static const ::nsQV::TName& StaticGetNativeClassName() { return ms_NativeClassName; } \
  static ::nsQV::QvClass* StaticGetNativeClass();                                        \
  static ::nsQV::QvObject* Construct();                                                  \
  static X* ExactConstruct();                                                            \
  static void RegisteProperties();                                                       \
  static void* operator new(size_t size) {                                               \
    QV_ASSERT(size == size_t(ms_Pool.nSize));                                            \
    return ms_Pool.malloc();                                                             \
  }                                                                                      \
  static void operator delete(void* block) { ms_Pool.free(block); }                      \
  static ::nsQV::TName ms_NativeClassName;                                               \
  static ::nsQV::QvClass* ms_NativeClass;                                                \
  static ::nsQV::QvMemoryPool ms_Pool

#define QV_CLASS(X, P)                                                                           \
  QV_CLASS_STATICS(X);                                                                           \
  typedef P Super;                                                                               \
  ::nsQV::QvClass* GetNativeClass() const override { return StaticGetNativeClass(); }            \
  const ::nsQV::TName& GetNativeClassName() const override { return ms_NativeClassName; }        \
                                                                                                 \
 public:

#define QV_IMPLEMENT_CLASS_WITH_PARENT(X, PARENT_CLASS, PARENT_NAME)                               \
  ::nsQV::TName X::ms_NativeClassName(#X);                                                         \
  ::nsQV::QvClass* X::ms_NativeClass = nullptr;                                                    \
  ::nsQV::QvMemoryPool X::ms_Pool(sizeof(X));                                                      \
  ::nsQV::QvClass* X::StaticGetNativeClass() {                                                     \
    return ms_NativeClass ? ms_NativeClass                                                         \
                          : ::nsQV::CreateReflectedClass(ms_NativeClass, ms_NativeClassName,       \
                                                         PARENT_CLASS, PARENT_NAME, &X::Construct); \
  }                                                                                                \
  ::nsQV::QvObject* X::Construct() { return ExactConstruct(); }                                    \
  X* X::ExactConstruct() { return new X(); }

#define QV_IMPLEMENT_CLASS(X) \
  QV_IMPLEMENT_CLASS_WITH_PARENT(X, &X::Super::StaticGetNativeClass, X::Super::StaticGetNativeClassName())

// The byte offset of a member of a reflected class, for declaring native properties. Reflected
// classes are not standard-layout (they have virtual functions), which offsetof supports on
// this compiler for classes without virtual bases.
#define QV_OFFSET(C, member)                                            \
  ([]() -> uint64_t {                                                   \
    _Pragma("GCC diagnostic push")                                      \
    _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")            \
    return offsetof(C, member);                                         \
    _Pragma("GCC diagnostic pop")                                       \
  }())

// Type descriptors of the binding toolkit, made from the per-type table. Included at the end of
// Core/Script/QvLuaBind.h, once the module is declared.
#pragma once

#include <type_traits>

namespace nsQV {

template <class D, class B>
void* QvLuaUpcast(void* p, int*) {
  return static_cast<B*>(static_cast<D*>(p));
}

template <class D, class B>
void QvLuaAddUpcasts(QvLuaModule& module, int derived);

template <class D, class... B>
void QvLuaAddBases([[maybe_unused]] QvLuaModule& module, [[maybe_unused]] int derived, QvLuaBases<B...>) {
  (QvLuaAddUpcasts<D, B>(module, derived), ...);
}

// D converts to B and to every ancestor of B, each with its own pointer adjustment.
template <class D, class B>
void QvLuaAddUpcasts(QvLuaModule& module, int derived) {
  module.AddCast(module.TypeIndex(QvLuaDescOf<B>()), derived, &QvLuaUpcast<D, B>);
  QvLuaAddBases<D>(module, derived, typename QvLuaType<B>::Bases{});
}

template <class... B>
const char* const* QvLuaBaseNames(QvLuaBases<B...>) {
  static const char* const names[sizeof...(B) + 1] = {QvLuaType<B>::Name()..., nullptr};
  return names;
}

template <class T>
void QvLuaDestroy(void* p) {
  if constexpr (std::is_destructible_v<T>) delete static_cast<T*>(p);
}

template <class T>
struct QvLuaTracking {
  using Root = typename QvLuaType<T>::Root;
  static void Stamp(void* p, swig_lua_ud_node* node) {
    QvLuaStamp(static_cast<const Root*>(static_cast<T*>(p)), node->slot, node->serial);
  }
  static bool Alive(const swig_lua_ud_node* node) {
    return QvLuaAlive(static_cast<const Root*>(static_cast<T*>(node->owner)), node->slot, node->serial);
  }
  static const swig_lua_lifetime* Get() {
    if constexpr (std::is_void_v<Root>) {
      return nullptr;
    } else {
      static const swig_lua_lifetime lifetime{&Stamp, &Alive};
      return &lifetime;
    }
  }
};

template <class T>
const QvLuaTypeDesc& QvLuaDescOf() {
  static const QvLuaTypeDesc desc(
      QvLuaType<T>::Name(), QvLuaType<T>::Readable(), QvLuaBaseNames(typename QvLuaType<T>::Bases{}),
      [](QvLuaModule& m, int i) { QvLuaAddBases<T>(m, i, typename QvLuaType<T>::Bases{}); }, &QvLuaDestroy<T>,
      QvLuaTracking<T>::Get());
  return desc;
}

}  // namespace nsQV

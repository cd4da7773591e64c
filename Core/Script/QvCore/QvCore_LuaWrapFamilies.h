// The QvCore module is declared family by family, one file each; these are the entry points and
// the small helper they share.
#pragma once

#include <string>

#include "Core/Script/QvCore/QvCore_LuaWrap.h"

namespace nsQV {

// Module functions are named "nsQV::Name" in messages, unless declared bare.
class QvCoreDecl {
 public:
  explicit QvCoreDecl(QvLuaModule& module) : m(module) {}

  template <class F>
  QvCoreDecl& Function(const char* name, F fn, const char* cxxName = nullptr) {
    m.Function(name, fn, (std::string("nsQV::") + (cxxName ? cxxName : name)).c_str());
    return *this;
  }
  template <class F>
  QvCoreDecl& BareFunction(const char* name, F fn) {
    m.Function(name, fn);
    return *this;
  }
  template <class V>
  QvCoreDecl& Variable(const char* name, V* var, const char* cxxName = nullptr) {
    m.Variable(name, var, (std::string("nsQV::") + (cxxName ? cxxName : name)).c_str());
    return *this;
  }
  template <class N>
  QvCoreDecl& Constant(const char* name, N value) {
    m.Constant(name, value);
    return *this;
  }
  template <class T>
  QvLuaClass<T> Class(const char* name) {
    return m.Class<T>(name);
  }

  QvLuaModule& m;
};

// A reflected class's statics: X_RegisteProperties, X_StaticGetNativeClass and
// X_StaticGetNativeClassName.
template <class X>
void DeclareStatics(QvCoreDecl& d, const char* name) {
  std::string n = name;
  d.Function((n + "_RegisteProperties").c_str(), &X::RegisteProperties, (n + "::RegisteProperties").c_str())
      .Function((n + "_StaticGetNativeClass").c_str(), &X::StaticGetNativeClass, (n + "::StaticGetNativeClass").c_str())
      .Function((n + "_StaticGetNativeClassName").c_str(), &X::StaticGetNativeClassName,
          (n + "::StaticGetNativeClassName").c_str());
}

void DeclareQvCoreMath(QvCoreDecl& d);
void DeclareQvCoreObjects(QvCoreDecl& d);
void DeclareQvCoreRuntime(QvCoreDecl& d);  // strings, names, input, time, files, streams

}  // namespace nsQV

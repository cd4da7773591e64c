// The value-typed descriptors: one template over the element type does the value operations;
// each reflected class only names it. bool keeps the low bit of whatever byte it is given, names
// compare by slot, floats and vectors with IEEE equality (-0 equals 0, NaN equals nothing).
#pragma once

#include <cstdint>

#include "Core/Object/QvProperty.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

template <typename T>
class TValueProperty : public QvProperty {
 public:
  using ValueType = T;

  TValueProperty();

  void* CreatePropertyValue(QvObject* owner) override;
  void* CreatePropertyValue(QvObject* owner, const void* source, uint32_t count) override;
  void DestroyPropertyValue(QvObject* owner, void* value) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  bool CompareValue(const void* a, const void* b) override;
  void* GetValue(void* value, uint32_t index) override;
  void SetValue(QvObject* owner, void* value, const void* source, uint32_t index) override;
  void SetValues(QvObject* owner, void* value, const void* source, uint32_t count) override;
  void SerializePropertyValue(QvSerializer& serializer, void* address, bool inPlace, QvObject* owner) override;
  void SerializeItems(QvSerializer& serializer, void* first, uint32_t count, QvObject* owner) override;
  uint32_t ElementSize() const override { return sizeof(T); }

  void SetDefaultValue(const T& value);
  T GetDefaultValue() const;

  T m_DefaultValue;

 private:
  void SkipElements(QvSerializer& serializer, uint32_t count);
};

#define QV_VALUE_PROPERTY(X, T)        \
  class X : public TValueProperty<T> { \
    QV_CLASS(X, TValueProperty<T>)     \
  };

QV_VALUE_PROPERTY(QvByteProperty, unsigned char)
QV_VALUE_PROPERTY(QvIntProperty, int)
QV_VALUE_PROPERTY(QvUIntProperty, unsigned int)
QV_VALUE_PROPERTY(QvUInt64Property, unsigned long long)
QV_VALUE_PROPERTY(QvBoolProperty, bool)
QV_VALUE_PROPERTY(QvFloatProperty, float)
QV_VALUE_PROPERTY(QvVec3Property, Vec3)
QV_VALUE_PROPERTY(QvNameProperty, TName)
#undef QV_VALUE_PROPERTY

// A name naming a script function; the script bridge calls what it names.
class QvFunctionProperty : public QvNameProperty {
  QV_CLASS(QvFunctionProperty, QvNameProperty)
  void* GetValue(void* value, uint32_t index) override;
};

// Typed access by property name: the bound script class is searched, else the native class;
// native properties first. A native index past Dim reads element 0; a dynamic one reads nothing
// (false) and writes nothing (true). False also when the descriptor's element is not a T.
bool InternalGetPropValue(QvObject* object, const TName& name, TName& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, unsigned char& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, int& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, unsigned int& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, unsigned long long& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, bool& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, float& out, uint32_t index);
bool InternalGetPropValue(QvObject* object, const TName& name, Vec3& out, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const TName& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const unsigned char& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const int& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const unsigned int& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const unsigned long long& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const bool& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const float& value, uint32_t index);
bool InternalSetPropValue(QvObject* object, const TName& name, const Vec3& value, uint32_t index);

}  // namespace nsQV

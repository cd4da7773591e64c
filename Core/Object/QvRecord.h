// Object, component, descriptor, version and class records.
//
// A record is a class name (the bound script class's, else the native class's; the empty name
// for null) followed by the body: the native and script version numbers it was written with,
// the serializable native values, the serializable dynamic values, the components as records
// and the class's own part. Records carry no length: a reader that cannot make the named class
// stops there, which is why object values travel inside nested blocks. A record read under an
// older property version goes through that version's descriptors (see QvPropertyVersion.h).
#pragma once

#include "Core/Object/QvPropertyVersion.h"

namespace nsQV {

class QvComponent;
class QvProperty;
class QvSerializer;

// A class record is the record of a script class's class object; reading one registers the
// class it describes. Parents must be read before their children: a class is linked under its
// parent as it is read.
//
// Record operators: write the record of the pointed object, or read one into the pointer. A
// null pointer receives a new object of the stored class when that class is, or derives from,
// the expected one; an existing object is read into when its class has the stored name.
QvSerializer& operator<<(QvSerializer& serializer, QvObject*& object);
QvSerializer& operator<<(QvSerializer& serializer, QvComponent*& component);
QvSerializer& operator<<(QvSerializer& serializer, QvProperty*& property);
QvSerializer& operator<<(QvSerializer& serializer, QvPropertyVersion*& version);

}  // namespace nsQV

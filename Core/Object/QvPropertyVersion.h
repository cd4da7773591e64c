// Records and property versions.
//
// A record is a class name (the bound script class's, else the native class's; the empty name
// for null) followed by the body: the native and script version numbers it was written with,
// the serializable native values, the serializable dynamic values, the components as records
// and the class's own part. Records carry no length: a reader that cannot make the named class
// stops there, which is why object values travel inside nested blocks.
//
// A property version is a numbered snapshot of a class's layout, chained newest first. A record
// read under an older version goes through that version's descriptors, which the newer layouts
// have pointed at the values' current places (as many stored elements as still fit, none for
// a property that went away or changed kind).
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Object/QvObject.h"

namespace nsQV {

class QvSerializer;

class QvPropertyVersion : public QvObject {
  QV_CLASS(QvPropertyVersion, QvObject)

  QvPropertyVersion();
  ~QvPropertyVersion() override;

  bool CustomSerialize(QvSerializer& serializer) override;

  // Points this older layout's descriptors at their places in the newer one.
  void GenerateDifferences(const QvPropertyVersion& newer);
  // Same length and equal descriptors position by position.
  bool operator==(const QvPropertyVersion& other) const;
  // This version or an older one with that number, or null.
  QvPropertyVersion* Find(int32_t number);

  int32_t m_nVersion = -1;
  std::vector<QvProperty*> m_lVersionProps;
  QvPropertyVersion* m_pPrevVersion = nullptr;
  // Script layouts hold clones and read versions what they read: those are theirs. A native
  // layout lists the class's live descriptors.
  bool m_bOwnsProps = false;
};

// Destroys a chain, newest first, with whatever descriptors its versions own.
void DestroyVersionChain(QvPropertyVersion* version);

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

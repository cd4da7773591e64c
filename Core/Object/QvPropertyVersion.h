// Property versions.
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

}  // namespace nsQV

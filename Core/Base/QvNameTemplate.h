// Names: interned, ASCII-case-insensitive texts held as one 32-bit slot of the process-wide name
// table. Comparing names compares slots; the text kept is the first one interned; the empty text
// is the invalid name. The table is created on first use and never depends on the order of
// static initialisation, so class names can be interned from any file's static initialisers.
#pragma once

#include <cstdint>

#include "Core/Base/QvDorezavaHashMap.h"
#include "Core/Base/QvString.h"

namespace nsQV {

class QvObject;

// What a name's slot holds: the first text interned and the one object registered under it.
// The node does not own `keystring`; the table deletes it when it is destroyed.
struct ObjectHashNode {
  QvStringA* keystring = nullptr;
  QvObject* pObj = nullptr;
};

constexpr QvSize QV_NAME_TABLE_SIZE = 409600;

template <class Node>
class TNameTemplate {
 public:
  typedef QvDorezavaHashMap<Node*, QV_NAME_TABLE_SIZE> HashMap;

  constexpr TNameTemplate() : m_nHashPos(kInvalidSlot) {}
  TNameTemplate(const char* text) { GenerateHash(text); }  // a null text is the invalid name
  TNameTemplate(const QvStringA& text) { GenerateHash(text.GetString()); }

  // Interns the text and takes its slot. When the table is full a new text gets the invalid
  // name, with a "CoreError" line.
  void GenerateHash(const char* text);
  // The name of a text interned before; the invalid name for any other, which is not interned.
  static TNameTemplate FindInterned(const char* text);

  bool operator==(const TNameTemplate& other) const { return m_nHashPos == other.m_nHashPos; }
  bool operator!=(const TNameTemplate& other) const { return m_nHashPos != other.m_nHashPos; }
  bool operator==(const char* text) const { return ToString().CompareNoCase(text) == 1; }
  // Slot order, which has nothing to do with alphabetical order.
  bool operator<(const TNameTemplate& other) const { return m_nHashPos < other.m_nHashPos; }

  bool IsValid() const { return m_nHashPos != kInvalidSlot; }
  const char* GetString() const { return ToString().GetString(); }
  const QvStringA& ToString() const {
    const Node* pNode = GetHashEntity();
    QV_ASSERT(pNode && pNode->keystring);
    return *pNode->keystring;
  }
  QvStringA ToStringA() const { return ToString(); }
  QvStringW ToStringW() const { return ToString().ToStringW(); }
  Node* GetHashEntity() const { return GetHashMap()->Find(m_nHashPos); }

  static HashMap* GetHashMap() { return m_spHashMap ? m_spHashMap : CreateHashMap(); }
  static HashMap* Init() { return GetHashMap(); }
  // Frees the table, every node and every kept text. Names taken before are not valid in the
  // table a later name creates, except INVALID, whose slot every table keeps. Refused with a
  // "CoreError" line while the table is in use.
  static void Unit();
  // The object system marks the table in use while it runs: its classes, objects and components
  // hold names, and the table must outlive them.
  static void SetTableInUse(bool inUse) { ms_bTableInUse = inUse; }

  QvSize m_nHashPos;

  static HashMap* m_spHashMap;
  static const QvStringA ms_strEmpty;  // not for use during static initialisation
  static const TNameTemplate INVALID;

 private:
  // Every new table interns the empty text first, so it always sits on its start slot.
  static constexpr QvSize kInvalidSlot = kEmptyTextHash % QV_NAME_TABLE_SIZE;

  static HashMap* CreateHashMap();

  static bool ms_bTableInUse;
};

template <class Node>
typename TNameTemplate<Node>::HashMap* TNameTemplate<Node>::m_spHashMap = nullptr;
template <class Node>
constexpr TNameTemplate<Node> TNameTemplate<Node>::INVALID{};
template <class Node>
bool TNameTemplate<Node>::ms_bTableInUse = false;

typedef TNameTemplate<ObjectHashNode> TName;

template <>
const QvStringA TName::ms_strEmpty;
extern template class TNameTemplate<ObjectHashNode>;

}  // namespace nsQV

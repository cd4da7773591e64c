/*
 * Turns texts into slots of the shared name table and builds and tears down that table. A text is
 * hashed once, and the same hashes serve the lookup and, on a miss, the insertion. Slots stay put
 * while the table lives, which lets a name be just a slot number.
 */
#include "Core/Base/QvNameTemplate.h"

#include "Core/Base/QvLog.h"

namespace nsQV {

template <class Node>
void TNameTemplate<Node>::GenerateHash(const char* text) {
  if (!text || !*text) {
    m_nHashPos = kInvalidSlot;
    return;
  }
  HashMap* map = GetHashMap();
  const QvTextHashes hashes = HashTextForMap(text);
  if (map->Find(hashes, m_nHashPos)) return;
  // A miss leaves m_nHashPos on the first free slot of the probe, which is where Insert puts
  // the node; on a full table it is another name's slot.
  if (map->m_pSlots[m_nHashPos].bExists & 1) {
    WriteLog("CoreError", "Name table full: [%s] is the invalid name", text);
    m_nHashPos = kInvalidSlot;
    return;
  }
  Node* pNode = new Node;
  pNode->keystring = new QvStringA(text);
  map->Insert(hashes, pNode);
}

template <class Node>
TNameTemplate<Node> TNameTemplate<Node>::FindInterned(const char* text) {
  TNameTemplate name;
  QvSize pos;
  // Find returns null for an unknown text, and the name then keeps the invalid slot it was
  // constructed with.
  if (text && *text && GetHashMap()->Find(HashTextForMap(text), pos)) name.m_nHashPos = pos;
  return name;
}

template <class Node>
typename TNameTemplate<Node>::HashMap* TNameTemplate<Node>::CreateHashMap() {
  m_spHashMap = new HashMap;
  Node* pNode = new Node;
  pNode->keystring = new QvStringA;
  // Going into an empty table, this text lands on its start slot, 0x7FED7FED % 409600 = 376813,
  // the one kInvalidSlot names.
  m_spHashMap->Insert(HashTextForMap(""), pNode);
  return m_spHashMap;
}

template <class Node>
void TNameTemplate<Node>::Unit() {
  if (ms_bTableInUse) {
    WriteLog("CoreError", "QvName_Unit refused: the object system is running");
    return;
  }
  if (!m_spHashMap) return;
  for (QvSize i = 0; i < m_spHashMap->m_nTableSize; ++i) {
    typename HashMap::Slot& slot = m_spHashMap->m_pSlots[i];
    if ((slot.bExists & 1) && slot.pValue) {
      delete slot.pValue->keystring;
      delete slot.pValue;
      slot.pValue = nullptr;
    }
  }
  // The map's destructor frees only the slot array, so the nodes and their texts have to go before
  // it.
  delete m_spHashMap;
  m_spHashMap = nullptr;
}

template <>
const QvStringA TName::ms_strEmpty{};

template class TNameTemplate<ObjectHashNode>;

}  // namespace nsQV

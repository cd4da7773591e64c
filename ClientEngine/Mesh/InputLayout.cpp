/*
 * Builds a vertex format element by element, or reads it from a mesh record, and creates the
 * device layout from the result. AddElement updates the element list, its count and the stride
 * together, while Serialize takes them as stored.
 */
#include "ClientEngine/Mesh/InputLayout.h"

#include <algorithm>

#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

namespace {

// Type, usage (4 bytes each), then index, size, count and offset.
constexpr uint32_t kElementRecordBytes = 12;

}  // namespace

uint32_t InputLayout::GetPackedSize() const {
  uint32_t nSize = 0;
  for (const VertexElement& element : m_pElements) nSize += element.m_Size;
  return nSize;
}

// Differs from the packed size when offsets leave gaps: sizes 12 and 8 at offsets 0 and 16 pack to
// 20 but end at 24.
uint32_t InputLayout::GetElementsEnd() const {
  uint32_t nEnd = 0;
  for (const VertexElement& element : m_pElements) nEnd = std::max<uint32_t>(nEnd, element.m_Offset + element.m_Size);
  return nEnd;
}

void InputLayout::NoteOffset(const VertexElement& element) {
  if (element.m_Usage == DU_POSITION) m_nPosOffset = element.m_Offset;
  if (element.m_Usage == DU_NORMAL) m_nNormalOffset = element.m_Offset;
  if (element.m_Usage == DU_TANGENT) m_nTangentOffset = element.m_Offset;
}

void InputLayout::AddElement(EDataType eType, uint8_t nCount, EVertexElementUsage eUsage, uint8_t nOffset,
                             uint8_t nIndex) {
  VertexElement element(eType, nCount, eUsage, nIndex);
  // Computed in 32 bits, so that the limit is tested before anything narrows to 8: offset 250 with
  // size 12 gives 262 and is refused.
  const uint32_t nEnd = nOffset != 0 ? uint32_t(nOffset) + element.m_Size : GetPackedSize() + element.m_Size;
  if (nEnd > 0xFF) {
    WriteLog("ClientError", "Vertex element of usage %d refused: the layout would pass 255 bytes", int(eUsage));
    return;
  }
  m_pElements.push_back(element);
  m_nElementCount = uint32_t(m_pElements.size());
  if (nOffset != 0) {
    m_pElements.back().m_Offset = nOffset;
    m_nStride = std::max(m_nStride, nEnd);
  } else {
    // Sizes 12, 12 and 8 land at 0, 12 and 24, with stride 32. Offsets given explicitly before are
    // overwritten too.
    uint8_t nAt = 0;
    for (VertexElement& e : m_pElements) {
      e.m_Offset = nAt;
      nAt = uint8_t(nAt + e.m_Size);
    }
    m_nStride = nAt;
  }
  NoteOffset(m_pElements.back());
}

bool InputLayout::Serialize(QvSerializer& ar) {
  // The count is checked against the bytes left before the vector is sized by it, so a damaged
  // count cannot ask for a huge allocation.
  if (!ar.SerializeCount(m_nElementCount, kElementRecordBytes)) return false;
  ar << m_nStride << m_nPosOffset << m_nNormalOffset << m_nTangentOffset;
  if (ar.IsReader()) m_pElements.assign(m_nElementCount, VertexElement());
  for (VertexElement& element : m_pElements) {
    // The enums travel as 32-bit integers; when writing, the assignments below put back the same
    // values.
    int32_t nType = element.m_Type;
    int32_t nUsage = element.m_Usage;
    ar << nType << nUsage << element.m_Index << element.m_Size << element.m_Count << element.m_Offset;
    element.m_Type = EDataType(nType);
    element.m_Usage = EVertexElementUsage(nUsage);
  }
  return !ar.IsFailed();
}

void InputLayout::InitDeviceResourceImpl() {
  m_Handle = RI_CreateInputLayout(m_pElements.data(), int(m_nElementCount));
}

void InputLayout::ReleaseDeviceResourceImpl() {
  RI_DestoryInputLayout(m_Handle);
  m_Handle = 0;
}

}  // namespace nsQV

// The vertex format of one interleaved vertex buffer: its elements, the stride and where the
// position, normal and tangent lie, which the CPU-side readers of a mesh need. Offsets are 8-bit,
// so a layout describes at most 255 bytes of vertex.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/VertexElement.h"

namespace nsQV {

class QvSerializer;

class InputLayout : public QvDeviceResource {
 public:
  static constexpr uint8_t kNoOffset = 0xFF;

  InputLayout() = default;

  int GetHandle() const { return m_Handle; }
  const VertexElement* GetElements() const { return m_pElements.data(); }
  uint32_t GetElementCount() const { return m_nElementCount; }
  uint32_t Size() const { return m_nStride; }
  uint8_t GetPosOffset() const { return m_nPosOffset; }
  uint8_t GetNormalOffset() const { return m_nNormalOffset; }
  uint8_t GetTangenOffset() const { return m_nTangentOffset; }
  // Bytes the back end steps per vertex: the sum of the element sizes.
  uint32_t GetPackedSize() const;
  // One past the last byte any element reads inside a vertex.
  uint32_t GetElementsEnd() const;

  // A nonzero offset is kept and only widens the stride; an offset of 0 lays every element out
  // again from 0 in order. An element that would take the layout past 255 bytes is refused,
  // with a "ClientError" line.
  void AddElement(EDataType eType, uint8_t nCount, EVertexElementUsage eUsage, uint8_t nOffset, uint8_t nIndex);
  void AddElement(EDataType eType, uint8_t nCount, EVertexElementUsage eUsage, uint8_t nIndex) {
    AddElement(eType, nCount, eUsage, 0, nIndex);
  }
  // The record's own offset is not used.
  void AddElement(const VertexElement& element) {
    AddElement(element.m_Type, element.m_Count, element.m_Usage, 0, element.m_Index);
  }

  // The layout part of a mesh record, fields as stored (nothing recomputed); false when the
  // element count does not fit in what is left to read.
  bool Serialize(QvSerializer& ar);

  void InitDeviceResourceImpl() override;
  void ReleaseDeviceResourceImpl() override;

 private:
  void NoteOffset(const VertexElement& element);

  int m_Handle = 0;
  std::vector<VertexElement> m_pElements;
  uint32_t m_nElementCount = 0;
  uint32_t m_nStride = 0;
  uint8_t m_nPosOffset = kNoOffset;
  uint8_t m_nNormalOffset = kNoOffset;
  uint8_t m_nTangentOffset = kNoOffset;
};

}  // namespace nsQV

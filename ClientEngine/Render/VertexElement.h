// The vertex format shared by every drawing path: one element per attribute of an interleaved
// vertex. The usage doubles as the attribute location the back end binds shader inputs to.
#pragma once

#include <cstdint>

namespace nsQV {

enum EDataType : int32_t {
  DT_BYTE = 0,
  DT_UBYTE = 1,
  DT_SHORT = 2,
  DT_USHORT = 3,
  DT_INT = 4,
  DT_UINT = 5,
  DT_FLOAT = 6,
  DT_FIXED = 7,
  DT_COUNT = 8,
};

enum EVertexElementUsage : int32_t {
  DU_POSITION = 0,
  DU_NORMAL = 1,
  DU_TEXCOORD = 2,
  DU_BLENDWEIGHT = 3,
  DU_BLENDINDICES = 4,
  DU_TANGENT = 5,
  DU_BINORMAL = 6,
  DU_TESSFACTOR = 7,
  DU_COLOR = 8,
  DU_COUNT = 9,
};

enum ETopology : int32_t {
  PT_POINTS = 0,
  PT_LINES = 1,
  PT_LINE_STRIP = 2,
  PT_TRIANGLES = 3,
  PT_TRIANGLE_STRIP = 4,
  PT_TRIANGLE_FAN = 5,
  PT_COUNT = 6,
};

// Bytes of one component: 1 for the byte types, 2 for the shorts, 4 for the rest, 0 when unknown.
inline uint8_t GetDataTypeSize(EDataType eType) {
  switch (eType) {
    case DT_BYTE: case DT_UBYTE: return 1;
    case DT_SHORT: case DT_USHORT: return 2;
    case DT_INT: case DT_UINT: case DT_FLOAT: case DT_FIXED: return 4;
    default: return 0;
  }
}

struct VertexElement {
  VertexElement() = default;
  VertexElement(EDataType eType, uint8_t nCount, EVertexElementUsage eUsage, uint8_t nIndex)
      : m_Type(eType), m_Usage(eUsage), m_Index(nIndex),
        m_Size(static_cast<uint8_t>(nCount * GetDataTypeSize(eType))), m_Count(nCount) {}

  uint8_t m_Offset = 0;
  EDataType m_Type = DT_FLOAT;
  EVertexElementUsage m_Usage = DU_POSITION;
  uint8_t m_Index = 0;
  uint8_t m_Size = 0;
  uint8_t m_Count = 0;
};

// The usage whose shader attribute name ("Position" ... "Color") matches, ignoring case;
// DU_COUNT for any other name.
EVertexElementUsage GetVertexElementID(const char* szName);

}  // namespace nsQV

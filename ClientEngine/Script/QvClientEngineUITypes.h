// The binding types of the user interface, shared by the family files that name them.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Script/QvClientEngineTypes.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIList.h"
#include "ClientEngine/UI/UIRender.h"

namespace nsQV {

// A pair of 16-bit integers for scripts; products wrap back to 16 bits.
struct SVec2 {
  SVec2() = default;
  SVec2(short x0, short y0) : x(x0), y(y0) {}
  SVec2 operator+(const SVec2& o) const;
  SVec2 operator*(float f) const;

  short x = 0;
  short y = 0;
};

}  // namespace nsQV

QV_LUA_TYPE(nsQV::QvUIBase, "nsQV::QvUIBase *|QvUIBase *")
QV_LUA_TYPE(nsQV::UITransform, "nsQV::UITransform *|UITransform *")
QV_LUA_TYPE(nsQV::UIData, "nsQV::UIData *|UIData *")
QV_LUA_DERIVED_TYPE(nsQV::QvUIRenderRect, "nsQV::QvUIRenderRect *|QvUIRenderRect *", nsQV::UIData)
QV_LUA_DERIVED_TYPE(nsQV::Qv2DUIBase, "nsQV::Qv2DUIBase *|Qv2DUIBase *", nsQV::QvUIBase, nsQV::QvUIRenderRect)
QV_LUA_DERIVED_TYPE(nsQV::QvUIElement, "nsQV::QvUIElement *|QvUIElement *", nsQV::Qv2DUIBase,
                    nsQV::QvEngineResource)
QV_LUA_TYPE(nsQV::SUIVertex, "nsQV::SUIVertex *|SUIVertex *")
QV_LUA_TYPE(nsQV::SUIPrimitive, "nsQV::SUIPrimitive *|SUIPrimitive *")
QV_LUA_TYPE(nsQV::UIPrimitiveData, "nsQV::UIPrimitiveData *|UIPrimitiveData *")
QV_LUA_TYPE(nsQV::SUIListener, "nsQV::SUIListener *|SUIListener *")
QV_LUA_TYPE(nsQV::ProgressData, "nsQV::ProgressData *|ProgressData *")
QV_LUA_TYPE(nsQV::ListData, "nsQV::ListData *|ListData *")
QV_LUA_TYPE(nsQV::SItemRect, "nsQV::SItemRect *|SItemRect *")
QV_LUA_TYPE(nsQV::SUIResolution, "nsQV::SUIResolution *|SUIResolution *")
QV_LUA_DERIVED_TYPE(nsQV::UIDrawSubBatch, "nsQV::UIDrawSubBatch *|UIDrawSubBatch *", nsQV::DrawBatch)
QV_LUA_DERIVED_TYPE(nsQV::UIDrawBatch, "nsQV::UIDrawBatch *|UIDrawBatch *", nsQV::DrawBatch)
QV_LUA_TYPE(nsQV::SVec2, "nsQV::SVec2 *|SVec2 *")
QV_LUA_TYPE(std::vector<nsQV::SUIPrimitive>, "std::vector< nsQV::SUIPrimitive > *")
QV_LUA_TYPE(std::vector<nsQV::QvUIElement*>, "std::vector< nsQV::QvUIElement * > *")
QV_LUA_TYPE(std::vector<nsQV::UIDrawSubBatch>, "std::vector< nsQV::UIDrawSubBatch > *")
QV_LUA_TYPE(std::vector<nsQV::SRenderUIPrimitive>, "std::vector< nsQV::SRenderUIPrimitive > *")

namespace nsQV {

// An element a script made goes by its last Release, as every resource does.
template <>
void QvLuaDestroy<QvUIElement>(void* p);

}  // namespace nsQV

/*
 * Keeps the tree of UI rectangles: its ownership, layout, looks, loading and saving. Setters
 * change an element's local transform, centre, half extents or looks; Tick then combines the
 * transforms from parent to child into final corners, and ReCalculateRect turns those into the
 * 16-bit pixel rectangle used for hit tests. A changed transform therefore shows after the next
 * Tick. A parent owns the reference of what is attached to it, and the free functions at the end
 * mostly find an element and forward to its methods.
 */
#include "ClientEngine/UI/UIElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/UI/UIInput.h"
#include "ClientEngine/UI/UIList.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvSerializer.h"

namespace nsQV {

QvUIElement* g_2DUIRoot = nullptr;
SUIResolution g_UIResolution;

namespace {

// Four corners of a uv and a colour.
constexpr uint32_t kLookBytes = 4 * (8 + 4);
// The least an element record takes: type, name count, priority, pixel rectangle, look count,
// corners, texture name count, child count.
constexpr uint32_t kRecordBytes = 4 + 4 + 4 + 8 + 4 + 32 + 4 + 4;
// Nesting beyond this is a damaged file, not a layout.
constexpr int kMaxDepth = 64;

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t Trunc(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int32_t(f);
}

// Keeps the low 16 bits, so a value outside the short range wraps instead of saturating: 70000
// becomes 4464.
short ToShort(int32_t n) { return short(uint16_t(uint32_t(n))); }

EUINumberState NumberStateOf(char c) {
  if (c == ',') return EUI_Comma;
  if (c >= '0' && c <= '9') return EUINumberState(EUI_0 + (c - '0'));
  return EUI_Space;
}

}  // namespace

QvUIRenderRect::~QvUIRenderRect() { AttachTexture(nullptr); }

void QvUIRenderRect::SetRect(short left, short top, short width, short height) {
  m_nLeft = ToShort(Trunc(left * g_UIResolution.scale_x));
  m_nTop = ToShort(Trunc(top * g_UIResolution.scale_y));
  m_nWidth = ToShort(Trunc(width * g_UIResolution.scale_x));
  m_nHeight = ToShort(Trunc(height * g_UIResolution.scale_y));
}

void QvUIRenderRect::AttachTexture(TextureBase* pTexture) {
  // Attaching the same texture again must stop here: the Release below could otherwise drop its
  // last reference before AddRef is reached.
  if (pTexture == m_pTexture) return;
  if (m_pTexture) m_pTexture->Release();
  m_pTexture = pTexture;
  if (m_pTexture) m_pTexture->AddRef();
}

SUIPrimitive* QvUIRenderRect::GetPrimitive() {
  const size_t nIndex = m_eNumberState != EUI_None ? size_t(m_eNumberState) : size_t(m_eUIState);
  return nIndex < m_Primitives.m_vPrimitives.size() ? &m_Primitives.m_vPrimitives[nIndex] : nullptr;
}

// The state is an index into the looks, so EUI_Disable needs at least three of them; a refused
// state leaves the old one in place.
void QvUIRenderRect::SetUIState(EUIState eState) {
  if (eState < m_Primitives.m_vPrimitives.size()) m_eUIState = eState;
}

void QvUIRenderRect::SetNumberState(EUINumberState eState) {
  if (eState < m_Primitives.m_vPrimitives.size()) m_eNumberState = eState;
}

Vec2 QvUIRenderRect::GetSize() const {
  return Vec2(std::fabs(final_max.x - final_min.x), std::fabs(final_max.y - final_min.y));
}

bool QvUIRenderRect::Inside(unsigned short x, unsigned short y) const {
  return m_nLeft <= x && x <= m_nLeft + m_nWidth && m_nTop <= y && y <= m_nTop + m_nHeight;
}

QvUIElement::QvUIElement() : QvEngineResource(RT_UI_ELEMENT) {}

QvUIElement::~QvUIElement() {
  QvUIElement::OnRelease();
  delete m_pProgressData;
}

void QvUIElement::OnRelease() {
  if (g_pCurResponseUI == this) g_pCurResponseUI = nullptr;
  AttachTexture(nullptr);
  if (m_pParent) m_pParent->Detach(this);
  std::vector<QvUIElement*> vChildren;
  vChildren.swap(m_vChildren);
  // Parents are cleared and the list is swapped out before any child is released, so a child's own
  // OnRelease cannot call Detach and change the list being walked.
  for (QvUIElement* pChild : vChildren) pChild->m_pParent = nullptr;
  for (QvUIElement* pChild : vChildren) pChild->Release();
  delete m_pListData;
  m_pListData = nullptr;
}

// Takes over the caller's reference without adding one. A child that already sits here moves to
// the end of the list. The caller must not pass an ancestor, because Tick and FindChild recurse
// through the children.
void QvUIElement::Attach(QvUIElement* pChild) {
  if (!pChild || pChild == this) return;
  if (pChild->m_pParent) pChild->m_pParent->Detach(pChild);
  m_vChildren.push_back(pChild);
  pChild->m_pParent = this;
}

void QvUIElement::AttachTo(QvUIElement* pParent) {
  if (!pParent || pParent == m_pParent) return;
  if (m_pParent) m_pParent->Detach(this);
  pParent->Attach(this);
}

// Does not release the child, so its reference passes to the caller; an element that is not a
// direct child is left alone.
void QvUIElement::Detach(QvUIElement* pChild) {
  auto it = std::find(m_vChildren.begin(), m_vChildren.end(), pChild);
  if (it == m_vChildren.end()) return;
  m_vChildren.erase(it);
  pChild->m_pParent = nullptr;
}

void QvUIElement::DetachFrom(QvUIElement* pElement) {
  if (pElement && m_pParent) m_pParent->Detach(this);
}

void QvUIElement::ClearRelation() {
  if (m_pParent) m_pParent->Detach(this);
  for (QvUIElement* pChild : m_vChildren) pChild->m_pParent = nullptr;
  m_vChildren.clear();
}

bool QvUIElement::IsChild(const QvUIElement* pElement) const {
  return std::find(m_vChildren.begin(), m_vChildren.end(), pElement) != m_vChildren.end();
}

QvUIElement* QvUIElement::FindChild(const TName& name) const {
  for (QvUIElement* pChild : m_vChildren) {
    if (pChild->GetName() == name) return pChild;
    // Descends before trying the next sibling, so with duplicate names a match deep in the first
    // child wins over a later direct child.
    if (QvUIElement* pFound = pChild->FindChild(name)) return pFound;
  }
  return nullptr;
}

void QvUIElement::Active(bool bActive) {
  m_bActive = bActive;
  if (bActive && !m_pParent && this != g_2DUIRoot && g_2DUIRoot) g_2DUIRoot->Attach(this);
}

void QvUIElement::SetType(EUIElementType eType) {
  m_eType = eType;
  if (eType == EUI_List && !m_pListData) m_pListData = new ListData();
}

void QvUIElement::SetSize(const Vec2& c, const Vec2& s) {
  center = c;
  size = s;
  Tick();
  ReCalculateRect();
}

void QvUIElement::SetVertexPos(const Vec2& a, const Vec2& b) {
  // Takes the minimum and maximum corners: (10, -40) and (30, -20) give centre (20, -30) and half
  // extents (10, 10).
  SetSize(Vec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), Vec2((b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f));
}

void QvUIElement::Transform(const Vec2& delta, bool) {
  local.t.x += delta.x;
  local.t.y += delta.y;
}

void QvUIElement::Scale(float s, bool bRecursive) {
  // Replaces the local scale. Tick multiplies scales down the tree, so under an unscaled parent a
  // recursive 0.5 gives this element 0.5 and its direct children 0.25.
  local.s = s;
  if (!bRecursive) return;
  for (QvUIElement* pChild : m_vChildren) pChild->Scale(s, true);
}

void QvUIElement::SetAlignment(uint8_t nBits) {
  m_nAlignment = nBits;
  ResetCenter();
}

void QvUIElement::ResetCenter() {
  // Alignment needs the parent's half extents, so bits set on an orphan are stored without moving
  // it. With a parent, the old centre is discarded.
  if (!m_pParent) return;
  center = Vec2(0, 0);
  const Vec2& parent = m_pParent->size;
  if (m_nAlignment & EA_Top)
    center.y = size.y;
  else if (m_nAlignment & EA_Bottom)
    center.y = parent.y + size.y;
  else if (m_nAlignment & EA_Left)
    center.x = size.x;
  else if (m_nAlignment & EA_Right)
    center.x = parent.x + size.x;
  else if (m_nAlignment & EA_Center)
    center = parent;
}

void QvUIElement::SetColor(const Color& color, bool bRecursive) {
  // Paints the look of the current state; the other looks keep their colour. Children are visited
  // even when this element has no look.
  if (SUIPrimitive* pLook = GetPrimitive()) {
    const uint32_t nColor = PackColor(color);
    for (SUIVertex& v : pLook->vertices) v.color = nColor;
  }
  if (!bRecursive) return;
  for (QvUIElement* pChild : m_vChildren) pChild->SetColor(color, true);
}

void QvUIElement::SetAlpha(float fAlpha, bool bRecursive) {
  if (SUIPrimitive* pLook = GetPrimitive()) {
    // Alpha fills the high byte and the mask below keeps the other three: 0.5 truncates to 127, or
    // 0x7F000000. The argument has to lie between 0 and 1.
    const uint32_t nAlpha = uint32_t(Trunc(fAlpha * 255.0f)) << 24;
    for (SUIVertex& v : pLook->vertices) v.color = (v.color & 0x00FFFFFFu) | nAlpha;
  }
  if (!bRecursive) return;
  for (QvUIElement* pChild : m_vChildren) pChild->SetAlpha(fAlpha, true);
}

void QvUIElement::SetNumber(int nValue) {
  if (m_eType != EUI_Number) return;
  char szDigits[16];
  const int nLength = std::snprintf(szDigits, sizeof szDigits, "%d", nValue);
  // The head is what does not fill a group of three. 1234567 has head 1 and two groups, giving
  // 1,234,567; 123456 has no head, so its first group gets no comma.
  const int nGroups = nLength / 3, nHead = nLength % 3;
  std::string strText(szDigits, size_t(nHead));
  for (int g = 0; g < nGroups; ++g) {
    if (nHead != 0 || g != 0) strText += ',';
    strText.append(szDigits + nHead + 3 * g, 3);
  }
  const int nTotal = int(strText.size());
  const int nMiddle = nTotal - 1 - nTotal / 2;  // the child showing position T / 2
  const QvUIElement* pMiddle = nullptr;
  const int nCount = int(m_vChildren.size());
  for (int k = 0; k < nCount; ++k) {
    QvUIElement* pChild = m_vChildren[size_t(k)];
    // Child 0 shows the last character, so the slots run from right to left. Slots beyond the text
    // become spaces, which clears the digits of a longer earlier number.
    pChild->SetNumberState(k < nTotal ? NumberStateOf(strText[size_t(nTotal - 1 - k)]) : EUI_Space);
    if (k == nMiddle) pMiddle = pChild;
    // The anchor is taken once, at the first call, so the children must already have been laid out
    // by then.
    if (k == nCount / 2 && !m_pProgressData) {
      m_pProgressData = new ProgressData();
      m_pProgressData->orig_center = pChild->final_min;
    }
  }
  // Without digit slots there is no anchor to centre on.
  if (m_nAlignment != EA_Center || !m_pProgressData || !pMiddle) return;
  // Moves the whole element so that the middle character lands on the anchor: anchor x 100 and
  // middle child at 88 add 12. final_min dates from the last layout, so a Tick has to run between
  // two calls or the same shift is added twice.
  local.t.x += m_pProgressData->orig_center.x - pMiddle->final_min.x;
  local.t.y += m_pProgressData->orig_center.y - pMiddle->final_min.y;
}

void QvUIElement::SetProgress(float fRate) {
  if (m_eType != EUI_Progress) return;
  if (!m_pProgressData) {
    m_pProgressData = new ProgressData();
    m_pProgressData->orig_center = center;
    m_pProgressData->orig_size = size;
  }
  size.x = m_pProgressData->orig_size.x * fRate;
  // Keeps the left edge in place at scale 1: centre 100, half width 50 and rate 0.4 give half
  // width 20 and centre 70, so the edge stays at 50. Working from the saved originals keeps
  // repeated calls from accumulating.
  center.x = m_pProgressData->orig_center.x - (m_pProgressData->orig_size.x - size.x);
  m_pProgressData->m_fProgressRate = fRate;
}

// Copies the subtree into new elements that the caller owns. The local transform, alignment,
// active flag, current states and progress data are not copied and start at their defaults.
QvUIElement* QvUIElement::Clone() const {
  QvUIElement* pClone = new QvUIElement();
  pClone->SetType(m_eType);
  pClone->SetName(GetName());
  pClone->m_nRenderPriority = m_nRenderPriority;
  pClone->SetSize(center, size);
  pClone->m_Primitives = m_Primitives;
  pClone->m_lListeners = m_lListeners;
  pClone->AttachTexture(m_pTexture);
  for (const QvUIElement* pChild : m_vChildren) pClone->Attach(pChild->Clone());
  return pClone;
}

void QvUIElement::Tick() {
  if (m_pParent) {
    world.s = local.s * m_pParent->world.s;
    world.t = Vec2(local.t.x + m_pParent->world.t.x, local.t.y + m_pParent->world.t.y);
  } else {
    world = local;
  }
  // Scale affects the half extents and not the centre: world.t (100, -50), centre (20, -10), half
  // extents (8, 4) and scale 2 give corners (104, -68) and (136, -52).
  final_min = Vec2(world.t.x + center.x - size.x * world.s, world.t.y + center.y - size.y * world.s);
  final_max = Vec2(world.t.x + center.x + size.x * world.s, world.t.y + center.y + size.y * world.s);
  ReCalculateRect();
  for (QvUIElement* pChild : m_vChildren) pChild->Tick();
}

void QvUIElement::ReCalculateRect() {
  const float sx = g_UIResolution.scale_x, sy = g_UIResolution.scale_y;
  // Truncates to whole UI units first and again after scaling. Pixels grow downward, so the top
  // comes from the negated final_max.y: corners (104, -68) and (136, -52) at scale 1.5 give left
  // 156, top 78, width 48, height 24.
  m_nLeft = ToShort(Trunc(float(Trunc(final_min.x)) * sx));
  m_nWidth = ToShort(Trunc(float(Trunc(final_max.x - final_min.x)) * sx));
  m_nTop = ToShort(Trunc(float(Trunc(-final_max.y)) * sy));
  m_nHeight = ToShort(Trunc(float(Trunc(final_max.y - final_min.y)) * sy));
}

bool QvUIElement::Serialize(QvSerializer& ar) { return SerializeRecord(ar, 0); }

// Reads and writes through the same steps, so their order is the file format. A reader has to
// start on an element without children.
bool QvUIElement::SerializeRecord(QvSerializer& ar, int nDepth) {
  if (ar.IsReader() && nDepth > kMaxDepth) return false;
  const bool bReader = ar.IsReader();
  int32_t nType = m_eType;
  ar << nType;
  if (bReader) {
    if (nType < 0 || nType >= EUI_Count) return false;
    SetType(EUIElementType(nType));
  }
  ar << m_Name << m_nRenderPriority << m_nTop << m_nLeft << m_nWidth << m_nHeight;
  uint32_t nLooks = uint32_t(m_Primitives.m_vPrimitives.size());
  if (!ar.SerializeCount(nLooks, kLookBytes)) return false;
  if (bReader) m_Primitives.m_vPrimitives.assign(nLooks, SUIPrimitive());
  Vec2 corners[4] = {Vec2(final_min.x, final_max.y), final_max, final_min, Vec2(final_max.x, final_min.y)};
  for (Vec2& corner : corners) ar << corner;
  if (ar.IsFailed()) return false;
  // Bottom-left and top-right define the rectangle; the other two corners are read and dropped.
  // This also recomputes the pixel fields read above. The stored corners already include the
  // transform, so a fresh element gets its whole position through its centre.
  if (bReader) SetVertexPos(corners[2], corners[1]);
  for (SUIPrimitive& look : m_Primitives.m_vPrimitives)
    for (SUIVertex& v : look.vertices) ar << v.uv << v.color;
  TName texture = m_pTexture ? m_pTexture->GetResourceID() : TName();
  ar << texture;
  uint32_t nChildren = uint32_t(m_vChildren.size());
  if (!ar.SerializeCount(nChildren, kRecordBytes)) return false;
  if (bReader) {
    if (texture.IsValid()) AttachTexture(ResourceDatabase::LoadTexture(texture));
    // Empty children are attached before their records are read, so after a failure they still
    // belong to this element and go with it on release.
    for (uint32_t i = 0; i < nChildren; ++i) Attach(new QvUIElement());
  }
  if (m_eType == EUI_List && !m_pListData->m_pListItemTemplate->SerializeRecord(ar, nDepth + 1)) return false;
  for (QvUIElement* pChild : m_vChildren)
    if (!pChild->SerializeRecord(ar, nDepth + 1)) return false;
  if (ar.IsFailed()) return false;
  // Has to follow the child records: a new element is EUI_Static until its own record sets the
  // type.
  if (bReader && m_eType == EUI_List)
    for (QvUIElement* pChild : m_vChildren)
      if (pChild->m_eType == EUI_ListItem) m_pListData->InnerAddListItem(pChild);
  return true;
}

QvUIElement* ResourceDatabase::GetUIElement(const TName& id) {
  return static_cast<QvUIElement*>(FindResource(id, RT_UI_ELEMENT));
}

QvUIElement* ResourceDatabase::LoadUIElement(const TName& id) {
  if (QvUIElement* pCached = GetUIElement(id)) return pCached;
  QvBinFileReader reader;
  if (!reader.Load(id.GetString())) {
    WriteLog("ClientError", "Faild to load UI element [%s]!!!", id.GetString());
    return nullptr;
  }
  QvUIElement* pElement = new QvUIElement();
  RegistResource(id, pElement);
  if (!pElement->Serialize(reader)) {
    WriteLog("ClientError", "Faild to serialize UI element [%s]!!!", id.GetString());
    pElement->Release();
    return nullptr;
  }
  return pElement;
}

QvUIElement* GetUIRoot() { return g_2DUIRoot; }

QvUIElement* LoadUIElement(const TName& path) {
  QvUIElement* pElement = ResourceDatabase::LoadUIElement(path);
  if (!pElement) return nullptr;
  // A cached element is attached again too, so loading its path a second time moves it back below
  // the root and deactivates it.
  if (g_2DUIRoot) g_2DUIRoot->Attach(pElement);
  pElement->Active(false);
  return pElement;
}

void UnLoadUIElement(const TName& path) { UnLoadUIElement(ResourceDatabase::GetUIElement(path)); }

void UnLoadUIElement(QvUIElement* pElement) {
  if (pElement) pElement->Release();
}

void ActiveUIElement(QvUIElement* pElement, bool bActive) {
  if (pElement) pElement->Active(bActive);
}

QvUIElement* GetUIElement(const TName& name) { return GetUIElement(g_2DUIRoot, name); }

QvUIElement* GetUIElement(QvUIElement* pUnder, const TName& name) {
  return pUnder ? pUnder->FindChild(name) : nullptr;
}

// True means an element was given, even when it has no look to paint.
bool SetUIElementColor(QvUIElement* pElement, const Color& color, bool bRecursive) {
  if (!pElement) return false;
  pElement->SetColor(color, bRecursive);
  return true;
}

bool SetUIElementColor(const TName& name, const Color& color, bool bRecursive) {
  return SetUIElementColor(GetUIElement(name), color, bRecursive);
}

bool SetUIElementAlpha(QvUIElement* pElement, float fAlpha, bool bRecursive) {
  if (!pElement) return false;
  pElement->SetAlpha(fAlpha, bRecursive);
  return true;
}

bool SetUIElementAlpha(const TName& name, float fAlpha, bool bRecursive) {
  return SetUIElementAlpha(GetUIElement(name), fAlpha, bRecursive);
}

bool SetUIElementPos(const TName& name, const Vec2& delta, bool bFlag) {
  QvUIElement* pElement = GetUIElement(name);
  if (!pElement) return false;
  pElement->Transform(delta, bFlag);
  return true;
}

bool SetUINumber(QvUIElement* pElement, int nValue) {
  if (!pElement) return false;
  pElement->SetNumber(nValue);
  return true;
}

bool SetUINumber(const TName& name, int nValue) { return SetUINumber(GetUIElement(name), nValue); }

bool SetUIProgress(QvUIElement* pElement, float fRate) {
  if (!pElement) return false;
  pElement->SetProgress(fRate);
  return true;
}

bool SetUIProgress(const TName& name, float fRate) { return SetUIProgress(GetUIElement(name), fRate); }

void SetUIResolution(int nWidth, int nHeight) {
  // Stored before the reset, which derives the scale from these values.
  g_UIResolution.width = float(nWidth);
  g_UIResolution.height = float(nHeight);
  ResetUISystem();
}

const SUIResolution& GetUIResolution() { return g_UIResolution; }

}  // namespace nsQV

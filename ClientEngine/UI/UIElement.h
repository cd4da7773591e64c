// The user interface: a tree of flat textured rectangles below one root, placed in UI units (y up,
// the screen's top-left at the origin, so the visible area has negative y) and hit-tested in
// pixels. Elements come from layout files through the resource database. Main thread only.
#pragma once

#include <cstdint>

#include <list>
#include <vector>

#include "ClientEngine/Resource/ResourceDatabase.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class QvSerializer;
class TextureBase;

enum EUIElementType : uint8_t {
  EUI_Button = 0,
  EUI_Static = 1,
  EUI_Text = 2,
  EUI_List = 3,
  EUI_ListItem = 4,
  EUI_Number = 5,
  EUI_Progress = 6,
  EUI_Count = 7,
};

enum EUIState : uint8_t {
  EUI_Default = 0,
  EUI_Press = 1,
  EUI_Disable = 2,
  EUI_HighLight = 3,
  EUI_StateCount = 4,
};

enum EUINumberState : uint8_t {
  EUI_Space = 0,
  EUI_Comma = 1,
  EUI_0 = 2,
  EUI_9 = 11,
  EUI_None = 12,
};

// Alignment bits; the first set bit in the order Top, Bottom, Left, Right, Center wins.
enum EUIAlignment : uint8_t {
  EA_Top = 1,
  EA_Left = 2,
  EA_Right = 4,
  EA_Bottom = 8,
  EA_Center = 16,
  EA_None = 32,
};

struct UITransform {
  Vec2 t;
  float s = 1.0f;
};

struct UIData {
  UITransform local;
  UITransform world;
  Vec2 center;  // relative to world.t
  Vec2 size;    // half extents
  Vec2 final_min;
  Vec2 final_max;
};

// Colour packed red in the low byte, alpha in the high byte.
struct SUIVertex {
  Vec2 uv;
  uint32_t color = 0;
};

// One look: corners top-left, top-right, bottom-left, bottom-right.
struct SUIPrimitive {
  SUIVertex vertices[4];
  void AddVertex(int index, const SUIVertex& v) {
    if (index >= 0 && index < 4) vertices[index] = v;
  }
};

struct UIPrimitiveData {
  std::vector<SUIPrimitive> m_vPrimitives;
  int32_t m_eCurPrimitiveIdx = 0;
};

struct SUIListener {
  int32_t nEvent;
  TName ScriptFunction;
};

struct ProgressData {
  Vec2 orig_center;
  Vec2 orig_size;
  float m_fProgressRate = 1.0f;
};

struct SUIResolution {
  float width = 0.0f, height = 0.0f;
  float scale_x = 1.0f, scale_y = 1.0f;
};

class ListData;

class QvUIBase {
 public:
  virtual ~QvUIBase() = default;
};

class QvUIRenderRect : public UIData {
 public:
  ~QvUIRenderRect();

  void SetRect(short left, short top, short width, short height);
  // Holds one reference on the texture attached.
  void AttachTexture(TextureBase* pTexture);
  TextureBase* GetTexture() const { return m_pTexture; }
  // The look at the number state when it is not EUI_None, else at the UI state; null when that
  // index has no look.
  SUIPrimitive* GetPrimitive();
  const SUIPrimitive* GetPrimitive() const { return const_cast<QvUIRenderRect*>(this)->GetPrimitive(); }
  UIPrimitiveData& GetPrimitives() { return m_Primitives; }
  const UIPrimitiveData& GetPrimitives() const { return m_Primitives; }
  void AddPrimitive(const SUIPrimitive& prim) { m_Primitives.m_vPrimitives.push_back(prim); }
  // Kept only when below the number of looks.
  void SetUIState(EUIState eState);
  void SetNumberState(EUINumberState eState);
  EUIState GetUIState() const { return m_eUIState; }
  EUINumberState GetNumberState() const { return m_eNumberState; }
  int32_t GetRenderPriority() const { return m_nRenderPriority; }
  void SetRenderPriority(int32_t n) { m_nRenderPriority = n; }
  Vec2 GetTopLeft() const { return final_min; }
  Vec2 MinPos() const { return final_min; }
  Vec2 MaxPos() const { return final_max; }
  Vec2 GetSize() const;
  // Pixels, inclusive on every edge.
  bool Inside(unsigned short x, unsigned short y) const;

  short GetTop() const { return m_nTop; }
  short GetLeft() const { return m_nLeft; }
  short GetWidth() const { return m_nWidth; }
  short GetHeight() const { return m_nHeight; }

 protected:
  friend class QvUIElement;
  UIPrimitiveData m_Primitives;
  TextureBase* m_pTexture = nullptr;
  int32_t m_nRenderPriority = 0;
  short m_nTop = 0, m_nLeft = 0, m_nWidth = 0, m_nHeight = 0;
  EUIState m_eUIState = EUI_Default;
  EUINumberState m_eNumberState = EUI_None;
};

class Qv2DUIBase : public QvUIBase, public QvUIRenderRect {};

class QvUIElement : public Qv2DUIBase, public QvEngineResource {
 public:
  QvUIElement();
  ~QvUIElement() override;

  // Releases the texture, leaves the parent, releases every child and the list data.
  void OnRelease() override;
  virtual bool OnEvent(int nEvent, bool bInside);

  // Tree.
  void Attach(QvUIElement* pChild);
  void AttachTo(QvUIElement* pParent);
  void Detach(QvUIElement* pChild);
  void DetachFrom(QvUIElement* pElement);
  void ClearRelation();
  bool IsChild(const QvUIElement* pElement) const;
  // Depth first, pre-order, the element itself not tested.
  QvUIElement* FindChild(const TName& name) const;
  void Active(bool bActive);

  // Geometry.
  void SetType(EUIElementType eType);
  void SetSize(const Vec2& center, const Vec2& size);
  void SetVertexPos(const Vec2& a, const Vec2& b);
  void Transform(const Vec2& delta, bool bFlag = false);
  void TransformTo(const Vec2& pos) { local.t = pos; }
  void Scale(float s, bool bRecursive);
  void SetAlignment(uint8_t nBits);

  // Listeners (at most one per event; types Static, ListItem and Number take none, but a
  // recursive call still reaches their children).
  void ListenEvent(int nEvent, const TName& function, bool bRecursive);
  void UnListenEvent(int nEvent, const TName& function);
  bool IsListenedEvent(int nEvent, const TName& function) const;

  // Lists (other types: nothing, null, 0).
  void AddListItem(QvUIElement* pItem);
  QvUIElement* AddListItem(const TName& name);
  void DelListItem(const TName& name);
  void ClearListItems();
  QvUIElement* GetListItem(const TName& name) const;
  const char* GetListItemName(int i) const;
  int GetListItemsCount() const;
  // No reference is taken; the template must not live in a tree.
  void SetListItemTemplate(QvUIElement* pTemplate);
  QvUIElement* GetCurSelectedItem() const;
  // Vertical scrolling by a pixel delta, within the list's rectangle.
  void MoveListItems(const Vec2& delta);

  // Looks.
  void SetColor(const Color& color, bool bRecursive);
  void SetAlpha(float fAlpha, bool bRecursive);

  void SetNumber(int nValue);
  void SetProgress(float fRate);
  QvUIElement* Clone() const;
  // Batches this element's quad at its effective priority; a list runs its fling and clipping
  // first.
  void Render(int nPriority);
  // The layout pass over this element and its subtree.
  void Tick();
  void ReCalculateRect();
  // One layout record; a reader refuses a damaged record (false) and keeps what it built for
  // the caller to release.
  bool Serialize(QvSerializer& ar);

  bool IsActive() const { return m_bActive; }
  QvUIElement* GetParent() const { return m_pParent; }
  const std::vector<QvUIElement*>& GetChildren() const { return m_vChildren; }
  EUIElementType GetType() const { return m_eType; }
  uint8_t GetAlignment() const { return m_nAlignment; }
  ListData* GetListData() const { return m_pListData; }
  const ProgressData* GetProgressData() const { return m_pProgressData; }
  std::list<SUIListener>& GetListeners() { return m_lListeners; }

 private:
  bool SerializeRecord(QvSerializer& ar, int nDepth);
  void ResetCenter();

  std::list<SUIListener> m_lListeners;
  std::vector<QvUIElement*> m_vChildren;
  QvUIElement* m_pParent = nullptr;
  ListData* m_pListData = nullptr;
  ProgressData* m_pProgressData = nullptr;
  bool m_bActive = true;
  EUIElementType m_eType = EUI_Static;
  uint8_t m_nAlignment = EA_None;
};

// The types that never take events from the dispatcher: Static, ListItem, Number.
inline bool IsEventBlind(EUIElementType eType) { return eType < EUI_Count && ((0x32u >> eType) & 1u) != 0; }

extern QvUIElement* g_2DUIRoot;
extern SUIResolution g_UIResolution;

void InitUISystem();
void UnitUISystem();
QvUIElement* GetUIRoot();
// Through the database (cached by path); attached to the root, inactive.
QvUIElement* LoadUIElement(const TName& path);
void UnLoadUIElement(const TName& path);
void UnLoadUIElement(QvUIElement* pElement);
void ActiveUIElement(QvUIElement* pElement, bool bActive);
QvUIElement* GetUIElement(const TName& name);
QvUIElement* GetUIElement(QvUIElement* pUnder, const TName& name);
bool SetUIElementColor(QvUIElement* pElement, const Color& color, bool bRecursive);
bool SetUIElementColor(const TName& name, const Color& color, bool bRecursive);
bool SetUIElementAlpha(QvUIElement* pElement, float fAlpha, bool bRecursive);
bool SetUIElementAlpha(const TName& name, float fAlpha, bool bRecursive);
bool SetUIElementPos(const TName& name, const Vec2& delta, bool bFlag);
bool SetUINumber(QvUIElement* pElement, int nValue);
bool SetUINumber(const TName& name, int nValue);
bool SetUIProgress(QvUIElement* pElement, float fRate);
bool SetUIProgress(const TName& name, float fRate);
void SetUIResolution(int nWidth, int nHeight);
const SUIResolution& GetUIResolution();
// Scale from the default view's size over the resolution, then every pixel rectangle.
void ResetUISystem();

}  // namespace nsQV

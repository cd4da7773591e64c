// User-interface elements: layout geometry and pixel rectangles, alignment, numbers, progress
// bars, the tree and clones, and layout files written by the element's own writer and read back
// through the database, damaged ones refused whole.
#include "ClientEngine/UI/UIElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIList.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "support/UIFolderTest.h"

using namespace nsQV;

namespace {

class UIElementTest : public qvtest::UIFolderTest {
 protected:
  // The new element has no parent, so the test must release it, or an ancestor once attached. Look
  // i gets uv (i, v) and colour 0x01020300 + i, which lets a check tell which look and vertex it
  // is reading.
  static QvUIElement* Make(const char* szName, EUIElementType eType, Vec2 center, Vec2 size, int nLooks = 0) {
    QvUIElement* p = new QvUIElement();
    p->SetName(szName);
    p->SetType(eType);
    for (int i = 0; i < nLooks; ++i) {
      SUIPrimitive look;
      for (int v = 0; v < 4; ++v) look.AddVertex(v, SUIVertex{Vec2(float(i), float(v)), uint32_t(0x01020300 + i)});
      p->AddPrimitive(look);
    }
    // The size is a half extent: centre 30 with size 20 spans x from 10 to 50, a width of 40.
    p->SetSize(center, size);
    return p;
  }
};

TEST_F(UIElementTest, LayoutPassPlacesAndMeasuresInPixels) {
  QvUIElement* pParent = Make("Parent", EUI_Static, Vec2(0, 0), Vec2(0, 0));
  QvUIElement* pChild = Make("Child", EUI_Static, Vec2(0, 0), Vec2(0, 0));
  pParent->Attach(pChild);
  pParent->TransformTo(Vec2(100, 0));
  pParent->Scale(2.0f, false);
  pChild->TransformTo(Vec2(10, 0));
  // One pass on the parent also brings the child's world values up to date. The offset is 100 + 10
  // = 110; scaled by the parent's 2 it would be 120.
  pParent->Tick();
  // The parent's scale multiplies but does not scale the offset.
  EXPECT_EQ(pChild->world.t.x, 110.0f);
  EXPECT_EQ(pChild->world.s, 2.0f);

  // UI y up, pixel y down: y from -60 to -20 is 20 pixels from the top, 40 high.
  QvUIElement* pRect = Make("Rect", EUI_Static, Vec2(30, -40), Vec2(20, 20));
  EXPECT_EQ(pRect->GetTop(), 20);
  EXPECT_EQ(pRect->GetHeight(), 40);
  EXPECT_EQ(pRect->GetLeft(), 10);
  EXPECT_EQ(pRect->GetWidth(), 40);
  // Both far edges count as inside: the right one is 10 + 40 = 50 and the bottom one 20 + 40 = 60,
  // so 51 and 61 are the first pixels outside.
  EXPECT_TRUE(pRect->Inside(50, 60));
  EXPECT_TRUE(pRect->Inside(10, 20));
  EXPECT_FALSE(pRect->Inside(51, 60));
  EXPECT_FALSE(pRect->Inside(50, 61));

  // Far outside the 16-bit range the float-to-integer step saturates instead of overflowing.
  QvUIElement* pHuge = Make("Huge", EUI_Static, Vec2(0, 0), Vec2(1e30f, 1e30f));
  // The left edge near -1e30 saturates to INT32_MIN, 0x80000000. Only its low 16 bits are kept,
  // and they are all zero, so the expected left is 0.
  EXPECT_EQ(pHuge->GetLeft(), short(uint16_t(uint32_t(INT32_MIN))));
  // Releasing the parent covers the attached child; the other two elements have no parent and need
  // their own release.
  pParent->Release();
  pRect->Release();
  pHuge->Release();
}

TEST_F(UIElementTest, AlignmentFirstSetBitWins) {
  QvUIElement* pParent = Make("Parent", EUI_Static, Vec2(0, 0), Vec2(100, 50));
  QvUIElement* pChild = Make("Child", EUI_Static, Vec2(7, 7), Vec2(10, 5));
  struct SCase {
    uint8_t nBits;
    // Expected centres are built from half sizes: top puts y at the child's 5, bottom at 50 + 5 =
    // 55, left puts x at 10, right at 100 + 10 = 110, and centre takes the parent's (100, 50). The
    // axis a flag does not govern becomes 0. In the two mixed cases the vertical flag wins and
    // left is ignored.
    Vec2 center;
  } const kCases[] = {
      {EA_Top, Vec2(0, 5)},         {EA_Top | EA_Left, Vec2(0, 5)}, {EA_Bottom | EA_Left, Vec2(0, 55)},
      {EA_Left, Vec2(10, 0)},       {EA_Right, Vec2(110, 0)},       {EA_Center, Vec2(100, 50)},
      {EA_None, Vec2(0, 0)},
  };
  // Without a parent the centre stays.
  pChild->SetAlignment(EA_Top);
  EXPECT_EQ(pChild->center.x, 7.0f);
  pParent->Attach(pChild);
  // One child serves all cases, so each call must overwrite what the previous one left. EA_None
  // comes last to show that it resets (100, 50) to zero rather than leaving it alone.
  for (const SCase& c : kCases) {
    pChild->SetAlignment(c.nBits);
    EXPECT_EQ(pChild->center.x, c.center.x) << int(c.nBits);
    EXPECT_EQ(pChild->center.y, c.center.y) << int(c.nBits);
  }
  pParent->Release();
}

TEST_F(UIElementTest, NumbersShowGroupedDigitsFromTheRight) {
  struct SCase {
    int nValue;
    int nChildren;
    // Slot 0 is the rightmost character, and a comma uses up a slot of its own. 1234567 therefore
    // needs 7 + 2 = 9 slots, and with 12 the three left over on the left become spaces.
    std::vector<int> vStates;
  } const kCases[] = {
      {1234567, 9, {EUI_0 + 7, EUI_0 + 6, EUI_0 + 5, EUI_Comma, EUI_0 + 4, EUI_0 + 3, EUI_0 + 2, EUI_Comma, EUI_0 + 1}},
      {1234567, 12, {EUI_0 + 7, EUI_0 + 6, EUI_0 + 5, EUI_Comma, EUI_0 + 4, EUI_0 + 3, EUI_0 + 2, EUI_Comma,
                     EUI_0 + 1, EUI_Space, EUI_Space, EUI_Space}},
      {-1234, 6, {EUI_0 + 4, EUI_0 + 3, EUI_0 + 2, EUI_Comma, EUI_0 + 1, EUI_Space}},
      {-123, 5, {EUI_0 + 3, EUI_0 + 2, EUI_0 + 1, EUI_Comma, EUI_Space}},
  };
  for (const SCase& c : kCases) {
    QvUIElement* pNumber = Make("Number", EUI_Number, Vec2(0, 0), Vec2(0, 0));
    // Twelve looks cover the ten digits, the comma and the space. A slot with too few looks
    // refuses the state, as the three-look slot further down shows.
    for (int i = 0; i < c.nChildren; ++i) pNumber->Attach(Make("Digit", EUI_Static, Vec2(0, 0), Vec2(5, 5), 12));
    pNumber->SetNumber(c.nValue);
    for (int i = 0; i < c.nChildren; ++i)
      EXPECT_EQ(pNumber->GetChildren()[size_t(i)]->GetNumberState(), c.vStates[size_t(i)]) << c.nValue << " " << i;
    pNumber->Release();
  }
  // A digit slot without the look keeps its state; no slots at all, centred, is no crash.
  QvUIElement* pBare = Make("Bare", EUI_Number, Vec2(0, 0), Vec2(0, 0));
  pBare->Attach(Make("Digit", EUI_Static, Vec2(0, 0), Vec2(5, 5), 3));
  pBare->SetNumber(9);
  EXPECT_EQ(pBare->GetChildren()[0]->GetNumberState(), EUI_None);
  QvUIElement* pEmpty = Make("Empty", EUI_Number, Vec2(0, 0), Vec2(0, 0));
  pEmpty->SetAlignment(EA_Center);
  pEmpty->SetNumber(42);
  // An element of the number type carries no progress data, even after a value has been set.
  EXPECT_EQ(pEmpty->GetProgressData(), nullptr);
  pBare->Release();
  pEmpty->Release();
}

TEST_F(UIElementTest, CentredNumberStaysOnItsFirstMiddleDigit) {
  QvUIElement* pPanel = Make("Panel", EUI_Static, Vec2(0, 0), Vec2(0, 0));
  QvUIElement* pNumber = Make("Number", EUI_Number, Vec2(0, 0), Vec2(0, 0));
  pPanel->Attach(pNumber);
  pNumber->SetAlignment(EA_Center);
  for (int i = 0; i < 4; ++i) {
    // Slots run leftwards in steps of 10, in line with the digits being filled from the right.
    // Slot 2 stands at -20 and slot 0 at 0, which is the distance of 20 the number has to move by
    // below.
    QvUIElement* pDigit = Make("Digit", EUI_Static, Vec2(float(-10 * i), 0), Vec2(5, 5), 12);
    pNumber->Attach(pDigit);
  }
  // The pass comes before SetNumber so that the slots have current world positions when the anchor
  // is taken from the middle digit.
  pPanel->Tick();
  pNumber->SetNumber(1234);  // "1,234": T = 5, the middle child (2) is the anchor
  EXPECT_EQ(pNumber->local.t.x, 0.0f);
  pPanel->Tick();
  pNumber->SetNumber(12);  // the middle child is now 0, 20 units right of the anchor
  EXPECT_EQ(pNumber->local.t.x, -20.0f);
  pPanel->Release();
}

TEST_F(UIElementTest, ProgressKeepsTheLeftEdge) {
  QvUIElement* pBar = Make("Bar", EUI_Progress, Vec2(100, 0), Vec2(50, 10));
  // The left edge is 100 - 50 = 50. Half progress halves the half width to 25, so the centre must
  // move to 50 + 25 = 75 to hold that edge.
  pBar->SetProgress(0.5f);
  EXPECT_EQ(pBar->size.x, 25.0f);
  EXPECT_EQ(pBar->size.y, 10.0f);
  EXPECT_EQ(pBar->center.x, 75.0f);
  // Going back to full must restore the original centre, so progress has to be applied to the full
  // extent; applied to the current, already halved size it would leave the bar at 75.
  pBar->SetProgress(1.0f);
  EXPECT_EQ(pBar->center.x, 100.0f);
  // Other types ignore it.
  QvUIElement* pStatic = Make("Static", EUI_Static, Vec2(100, 0), Vec2(50, 10));
  pStatic->SetProgress(0.5f);
  EXPECT_EQ(pStatic->size.x, 50.0f);
  pBar->Release();
  pStatic->Release();
}

TEST_F(UIElementTest, TreeAttachFindAndClone) {
  QvUIElement* pPanel = Make("Panel", EUI_Static, Vec2(0, 0), Vec2(10, 10));
  QvUIElement* pA = Make("A", EUI_Button, Vec2(0, 0), Vec2(1, 1), 2);
  QvUIElement* pB = Make("B", EUI_Button, Vec2(0, 0), Vec2(1, 1));
  QvUIElement* pInner = Make("B", EUI_Static, Vec2(0, 0), Vec2(1, 1));
  pPanel->Attach(pA);
  pPanel->Attach(pB);
  pA->Attach(pInner);
  pPanel->Attach(pA);  // already a child: moves to the end
  ASSERT_EQ(pPanel->GetChildren().size(), 2u);
  EXPECT_EQ(pPanel->GetChildren()[1], pA);
  // Pre-order: B the child comes before A's inner B.
  EXPECT_EQ(pPanel->FindChild("B"), pB);
  // Attaching an element that already has another parent moves it, with no separate detach. It is
  // put back under A afterwards so that the clone below has two levels to copy.
  pPanel->Attach(pA->GetChildren()[0]);
  EXPECT_EQ(pPanel->GetChildren().back(), pInner);
  pA->Attach(pInner);

  Texture2D* pTexture = ResourceDatabase::CreateTexture("Skin", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false);
  pA->AttachTexture(pTexture);
  pA->GetListeners().push_back(SUIListener{0, TName("OnA")});
  pA->SetUIState(EUI_Press);
  pA->TransformTo(Vec2(5, 5));
  // The count is read after A took the texture, so the checks measure the clone alone: one more
  // reference while it lives, and the same number again once it is released.
  const int nRefs = pTexture->GetRefCount();
  QvUIElement* pClone = pPanel->Clone();
  ASSERT_EQ(pClone->GetChildren().size(), 2u);
  QvUIElement* pCloneA = pClone->GetChildren()[1];
  EXPECT_EQ(pClone->GetChildren()[0]->GetName(), TName("B"));
  EXPECT_EQ(pCloneA->GetName(), TName("A"));
  EXPECT_EQ(pCloneA->GetChildren().at(0)->GetName(), TName("B"));
  EXPECT_EQ(pCloneA->GetTexture(), pTexture);
  EXPECT_EQ(pTexture->GetRefCount(), nRefs + 1);
  EXPECT_EQ(pCloneA->GetListeners().size(), 1u);
  EXPECT_EQ(pCloneA->GetPrimitives().m_vPrimitives.size(), 2u);
  // Texture, listeners and looks are copied, but run-time state is not: the source is pressed and
  // moved by 5, while its clone starts in the default state at offset 0.
  EXPECT_EQ(pCloneA->GetUIState(), EUI_Default);
  EXPECT_EQ(pCloneA->local.t.x, 0.0f);
  // Releasing a tree releases its descendants and their texture references.
  pClone->Release();
  EXPECT_EQ(pTexture->GetRefCount(), nRefs);
  // Release only marks an element as pending, so the pointer can still be asked here.
  EXPECT_TRUE(pCloneA->IsPendingRelease());
  pPanel->Release();
}

TEST_F(UIElementTest, ActivatingAnOrphanHangsItBelowTheRoot) {
  QvUIElement* p = Make("Orphan", EUI_Static, Vec2(0, 0), Vec2(1, 1));
  p->Active(false);
  EXPECT_EQ(p->GetParent(), nullptr);
  // The member function leaves an orphan without a parent; this free function also attaches it to
  // the root, and from then on it is found by name.
  ActiveUIElement(p, true);
  EXPECT_EQ(p->GetParent(), GetUIRoot());
  EXPECT_EQ(GetUIElement("Orphan"), p);
  // Calls that address an element by name report an unknown name by returning false.
  EXPECT_FALSE(SetUINumber("Nobody", 3));
  EXPECT_TRUE(SetUIElementPos("Orphan", Vec2(2, 3), false));
  EXPECT_EQ(p->local.t.y, 3.0f);
  // Colours pack red low, alpha high; the alpha byte alone is rewritten.
  QvUIElement* pLooks = Make("Looks", EUI_Button, Vec2(0, 0), Vec2(1, 1), 2);
  p->Attach(pLooks);
  EXPECT_TRUE(SetUIElementColor("Orphan", Color(1, 0.5f, 0, 1), true));
  // Red 1 gives FF in the low byte, green 0.5 * 255 = 127.5 is cut to 7F, blue is 00 and alpha FF.
  // The call named the parent, so the colour also arrived here through the recursive flag.
  EXPECT_EQ(pLooks->GetPrimitive()->vertices[3].color, 0xFF007FFFu);
  SetUIElementAlpha(pLooks, 0.5f, false);
  EXPECT_EQ(pLooks->GetPrimitive()->vertices[0].color, 0x7F007FFFu);
  // Only the look currently shown is recoloured; the second one keeps the 0x01020300 + 1 that Make
  // gave it.
  EXPECT_EQ(pLooks->GetPrimitives().m_vPrimitives[1].vertices[0].color, 0x01020301u);
  // A state beyond the looks is not kept.
  pLooks->SetUIState(EUI_HighLight);
  EXPECT_EQ(pLooks->GetUIState(), EUI_Default);
}

// A panel with a button, a list with its template and two items, and a textured static.
QvUIElement* BuildLayout() {
  QvUIElement* pPanel = new QvUIElement();
  pPanel->SetName("Panel");
  pPanel->SetRenderPriority(3);
  // The corners are lower left and upper right with y up, so this is a rectangle of 480 by 320
  // pixels with its top at pixel 0.
  pPanel->SetVertexPos(Vec2(0, -320), Vec2(480, 0));
  QvUIElement* pButton = new QvUIElement();
  pButton->SetName("Play");
  pButton->SetType(EUI_Button);
  for (uint32_t i = 0; i < 2; ++i) {
    SUIPrimitive look;
    // Every look gets its own values so that a mix-up shows after loading: vertex 3 of look 1 has
    // uv (0.5, 0.25) and colour 0xFF000001.
    for (int v = 0; v < 4; ++v) look.AddVertex(v, SUIVertex{Vec2(0.5f * float(v & 1), 0.25f * float(i)), 0xFF000000u | i});
    pButton->AddPrimitive(look);
  }
  // The texture is registered in the database by name, which lets the loaded button be compared
  // with that same object.
  pButton->AttachTexture(ResourceDatabase::CreateTexture("Tex/Button", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false));
  pPanel->Attach(pButton);
  pButton->SetVertexPos(Vec2(10, -50), Vec2(110, -10));
  QvUIElement* pList = new QvUIElement();
  pList->SetName("Scores");
  // The type has to be set before the list data is used: the data and its default template are
  // reached below without any other setup.
  pList->SetType(EUI_List);
  pPanel->Attach(pList);
  pList->SetVertexPos(Vec2(200, -300), Vec2(400, -100));
  pList->GetListData()->m_pListItemTemplate->SetName("Row");
  pList->GetListData()->m_pListItemTemplate->SetType(EUI_ListItem);
  pList->GetListData()->m_pListItemTemplate->SetVertexPos(Vec2(200, -140), Vec2(400, -100));
  for (const char* szItem : {"First", "Second"}) {
    QvUIElement* pItem = new QvUIElement();
    pItem->SetName(szItem);
    pItem->SetType(EUI_ListItem);
    pList->Attach(pItem);
    pItem->SetVertexPos(Vec2(200, -140), Vec2(400, -100));
  }
  return pPanel;
}

std::string WriteLayout(QvUIElement* pElement) {
  QvBinFileWriter writer;
  // A failed write is reported with EXPECT because ASSERT needs a function returning void. The
  // bytes are then copied with an explicit length, since binary data may hold zeros and the writer
  // ends with this function.
  EXPECT_TRUE(pElement->Serialize(writer));
  return std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize());
}

TEST_F(UIElementTest, LayoutFileRoundTrip) {
  QvUIElement* pSource = BuildLayout();
  const std::string strBytes = WriteLayout(pSource);
  m_dir.WriteFile("Main.ui", strBytes);

  QvUIElement* pLoaded = LoadUIElement("Main.ui");
  ASSERT_NE(pLoaded, nullptr);
  EXPECT_EQ(pLoaded->GetParent(), GetUIRoot());
  EXPECT_FALSE(pLoaded->IsActive());
  EXPECT_EQ(pLoaded->GetResourceID(), TName("Main.ui"));
  EXPECT_EQ(pLoaded->GetName(), TName("Panel"));
  EXPECT_EQ(pLoaded->GetRenderPriority(), 3);
  EXPECT_EQ(pLoaded->GetWidth(), 480);
  EXPECT_EQ(pLoaded->GetHeight(), 320);

  QvUIElement* pButton = pLoaded->FindChild("Play");
  ASSERT_NE(pButton, nullptr);
  EXPECT_EQ(pButton->GetType(), EUI_Button);
  EXPECT_EQ(pButton->GetTexture(), ResourceDatabase::GetTexture("Tex/Button"));
  EXPECT_EQ(pButton->GetLeft(), 10);
  EXPECT_EQ(pButton->GetTop(), 10);
  EXPECT_EQ(pButton->GetWidth(), 100);
  ASSERT_EQ(pButton->GetPrimitives().m_vPrimitives.size(), 2u);
  EXPECT_EQ(pButton->GetPrimitives().m_vPrimitives[1].vertices[3].uv.x, 0.5f);
  EXPECT_EQ(pButton->GetPrimitives().m_vPrimitives[1].vertices[3].uv.y, 0.25f);
  EXPECT_EQ(pButton->GetPrimitives().m_vPrimitives[1].vertices[3].color, 0xFF000001u);

  QvUIElement* pList = pLoaded->FindChild("Scores");
  ASSERT_NE(pList, nullptr);
  ASSERT_NE(pList->GetListData(), nullptr);
  EXPECT_EQ(pList->GetListData()->m_pListItemTemplate->GetName(), TName("Row"));
  EXPECT_EQ(pList->GetListData()->m_pListItemTemplate->GetHeight(), 40);
  ASSERT_EQ(pList->GetListData()->m_vListItems.size(), 2u);
  EXPECT_EQ(pList->GetListData()->m_vListItems[1]->GetName(), TName("Second"));
  // Both items were given the template's rectangle, y from -140 to -100, so the area around them
  // is just pixels 100 to 140.
  EXPECT_EQ(pList->GetListData()->m_ItemRect.top, 100);
  EXPECT_EQ(pList->GetListData()->m_ItemRect.bottom, 140);

  // Written again, the loaded tree gives the same bytes; loading again gives the cached tree.
  EXPECT_EQ(WriteLayout(pLoaded), strBytes);
  // The tree is activated first so that the second load has something to change: it returns the
  // same pointer, but switched off again, as after a first load.
  pLoaded->Active(true);
  EXPECT_EQ(LoadUIElement("Main.ui"), pLoaded);
  EXPECT_FALSE(pLoaded->IsActive());

  UnLoadUIElement(TName("Main.ui"));
  EXPECT_EQ(ResourceDatabase::GetUIElement("Main.ui"), nullptr);
  EXPECT_TRUE(GetUIRoot()->GetChildren().empty());
  // The source tree was never attached to the root, so unloading the file does not touch it.
  pSource->Release();
}

TEST_F(UIElementTest, DamagedLayoutFilesAreRefusedWhole) {
  QvUIElement* pSource = BuildLayout();
  const std::string strBytes = WriteLayout(pSource);
  pSource->Release();
  auto Patched = [&](size_t nAt, uint32_t nValue) {
    std::string s = strBytes;
    // The patch goes into a copy, leaving the good bytes for the other cases. memcpy is used
    // because the offsets need not be aligned; the look count, for one, sits at 25.
    std::memcpy(&s[nAt], &nValue, 4);
    return s;
  };
  // The panel's look count sits after type, the name "Panel" (4 + 5), priority and the rectangle.
  const size_t nLookCount = 4 + 9 + 4 + 8;
  // The cuts stop the reader at different depths: 10 bytes hold the type, the name's length and
  // only two of its five letters, while the last cut loses a single byte of an otherwise complete
  // file. The patched child count lies at 25 + 4 + 32 + 4 = 65, with no look data in between
  // because the panel has no looks.
  struct SCase {
    const char* szName;
    std::string strBytes;
  } const kCases[] = {
      {"Empty", ""},
      {"TypeOnly", strBytes.substr(0, 4)},
      {"InName", strBytes.substr(0, 10)},
      {"InLooks", strBytes.substr(0, 120)},
      {"InList", strBytes.substr(0, strBytes.size() / 2)},
      {"LastByteMissing", strBytes.substr(0, strBytes.size() - 1)},
      {"BadType", Patched(0, 99)},
      {"HugeLookCount", Patched(nLookCount, 0x7FFFFFFF)},
      {"HugeChildCount", Patched(nLookCount + 4 + 32 + 4, 0xFFFFFFFF)},
  };
  for (const SCase& c : kCases) {
    m_dir.WriteFile("Bad.ui", c.strBytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadUIElement("Bad.ui"), nullptr) << c.szName;
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("[ClientError] Faild to"), std::string::npos) << c.szName << strOut;
    // Refused whole means that no part of the tree stays behind, neither in the database nor below
    // the root, even when the damage comes late in the file.
    EXPECT_EQ(ResourceDatabase::GetUIElement("Bad.ui"), nullptr) << c.szName;
    EXPECT_TRUE(GetUIRoot()->GetChildren().empty()) << c.szName;
  }
}

TEST_F(UIElementTest, NestingBeyondTheDepthLimitIsRefused) {
  // A chain of depth n has n + 1 elements, the top one being depth 0. The deepest element thus
  // sits at 64, which still loads, or at 65, which does not.
  auto Chain = [](int nDepth) {
    QvUIElement* pTop = new QvUIElement();
    QvUIElement* p = pTop;
    for (int i = 0; i < nDepth; ++i) {
      QvUIElement* pChild = new QvUIElement();
      p->Attach(pChild);
      p = pChild;
    }
    return pTop;
  };
  for (int nDepth : {64, 65}) {
    QvUIElement* pChain = Chain(nDepth);
    // Writing has no such limit: WriteLayout expects success for both depths, so the refusal comes
    // from loading.
    m_dir.WriteFile("Deep.ui", WriteLayout(pChain));
    pChain->Release();
    testing::internal::CaptureStdout();
    QvUIElement* pLoaded = LoadUIElement("Deep.ui");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pLoaded != nullptr, nDepth == 64) << nDepth;
    // For depth 65 this passes a null pointer, which the call has to accept.
    UnLoadUIElement(pLoaded);
  }
}

TEST_F(UIElementTest, NoRootAndNoViewAreHarmless) {
  // From here on there is no root: lookups by name find nothing, and a loaded layout stays without
  // a parent instead of being attached.
  UnitUISystem();
  EXPECT_EQ(GetUIElement("Any"), nullptr);
  SetUIResolution(960, 640);
  // With no view to measure against, the scale stays at 1 whatever resolution is set.
  EXPECT_EQ(GetUIResolution().scale_x, 1.0f);
  m_dir.WriteFile("Main.ui", [] {
    QvUIElement* p = BuildLayout();
    std::string s = WriteLayout(p);
    p->Release();
    return s;
  }());
  QvUIElement* pLoaded = LoadUIElement("Main.ui");
  ASSERT_NE(pLoaded, nullptr);
  EXPECT_EQ(pLoaded->GetParent(), nullptr);
  // Unloading by pointer must work for a tree that has no parent to be detached from.
  UnLoadUIElement(pLoaded);
}

}  // namespace

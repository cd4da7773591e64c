// Layout files through the resource database's loader, as a game loads them, with a small GL
// context as the render side. Any input either fails to load (and leaves nothing in the
// database) or gives a tree whose every child names its parent, whose list items are children
// of their list, and which lays out, batches and takes a press and a release without fault.
// Released, the tree leaves no resource behind.
//
// Input: the whole file. Seeds: layouts described in the layout tool's text.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIInput.h"
#include "ClientEngine/UI/UIList.h"
#include "ClientEngine/UI/UIRender.h"
#include "Core/App/QvInput.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Platform/Host/HeadlessGLView.h"
#include "fuzz/FuzzSupport.h"
#include "tools/UILayoutText.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

HeadlessGLView* s_pView = nullptr;
std::string s_strFolder;

void Start() {
  if (s_pView) return;
  s_pView = new HeadlessGLView();
  QV_ASSERT(s_pView->Create(1, 1));
  g_nMainThreadID = g_nRenderingThreadID = OS_GetCurrentThreadID();
  char szFolder[] = "/tmp/qvfuzz-uilayout-XXXXXX";
  QV_ASSERT(mkdtemp(szFolder) != nullptr);
  s_strFolder = std::string(szFolder) + "/";
  QvFileSystem::SetResourcePath(s_strFolder.c_str());
  InitUISystem();
}

void ReleaseAll() {
  ResourceDatabase::ReleaseAllResources();
  while (QvDeviceResource::HasPendingReleaseResource()) QvDeviceResource::ReleaseAllPreFramePendingResources();
}

const char* const kLayouts[] = {
    "element Static Menu 0 0 480 320 2\n"
    "  element Button Play 40 40 200 100\n"
    "    texture Tex/Button\n"
    "    look 0 0 1 0.5 0xFFFFFFFF\n"
    "    look 0 0.5 1 1 0xFFC0C0C0\n"
    "  end\n"
    "  element Progress Bar 40 120 200 140\n"
    "    look 0 0 1 1 0xFF00FF00\n"
    "  end\n"
    "end\n",
    "element Static Scores 0 0 480 320\n"
    "  element List Table 260 40 440 280 1\n"
    "    template ListItem Row 260 40 440 80\n"
    "      look 0 0 1 1 0xFFFFFFFF\n"
    "      look 0 0 1 1 0xFF808080\n"
    "    end\n"
    "    element ListItem First 260 40 440 80\n"
    "      look 0 0 1 1 0xFFFFFFFF\n"
    "    end\n"
    "    element ListItem Second 260 80 440 120\n"
    "    end\n"
    "  end\n"
    "  element Number Points 20 20 80 40\n"
    "    element Static D0 60 20 80 40\n"
    "      look 0 0 1 1 0xFFFFFFFF\n"
    "    end\n"
    "    element Static D1 40 20 60 40\n"
    "    end\n"
    "  end\n"
    "end\n",
};

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    Start();
    std::vector<Bytes> seeds;
    for (const char* szLayout : kLayouts) {
      std::istringstream in(szLayout);
      QvUIElement* pTop = nullptr;
      std::string strError;
      QV_ASSERT(ParseUILayout(in, "seed", pTop, strError));
      seeds.push_back(qvfuzz::Write([&](QvBinWriter& writer) { QV_ASSERT(pTop->Serialize(writer)); }));
      pTop->Release();
      ReleaseAll();
    }
    return seeds;
  }();
  return s_seeds;
}

void CheckTree(const QvUIElement* pElement, int nDepth) {
  QV_ASSERT(nDepth <= 66);
  for (const QvUIElement* pChild : pElement->GetChildren()) {
    QV_ASSERT(pChild->GetParent() == pElement);
    CheckTree(pChild, nDepth + 1);
  }
  if (const ListData* pList = pElement->GetListData()) {
    for (const QvUIElement* pItem : pList->m_vListItems) QV_ASSERT(pItem->GetParent() == pElement);
    QV_ASSERT(pList->m_pListItemTemplate && !pList->m_pListItemTemplate->GetParent());
  }
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string strPath = s_strFolder + "layout.ui";
  FILE* file = std::fopen(strPath.c_str(), "wb");
  QV_ASSERT(file != nullptr);
  QV_ASSERT(size == 0 || std::fwrite(data, 1, size, file) == size);
  QV_ASSERT(std::fclose(file) == 0);

  // The seeds' texture, so that their elements batch.
  ResourceDatabase::CreateTexture("Tex/Button", 1, 1, DEFMT_A8R8G8B8, 0, TT_2D, false);
  QvUIElement* pTop = LoadUIElement("layout.ui");
  if (!pTop) {
    QV_ASSERT(!ResourceDatabase::GetUIElement("layout.ui"));
    QV_ASSERT(GetUIRoot()->GetChildren().empty());
  } else {
    QV_ASSERT(pTop->GetParent() == GetUIRoot());
    CheckTree(pTop, 0);
    pTop->Active(true);
    PrepareRenderUISystem();
    MousePos = Vec2(float(size % 480), float(size % 320));
    SendUIEvent(UIMouseLeftPress);
    SendUIEvent(UIMouseLeftMove);
    SendUIEvent(UIMouseLeftRelease);
    PrepareRenderUISystem();
    g_mUIBatchPrimitives.clear();
    UnLoadUIElement("layout.ui");
    QV_ASSERT(GetUIRoot()->GetChildren().empty());
  }
  ReleaseAll();
  return 0;
}

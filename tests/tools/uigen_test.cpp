// The layout tool: a description becomes a layout file the engine loads into the described
// tree; a faulty description writes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/UI/UIList.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "support/UIFolderTest.h"

using namespace nsQV;

namespace {

class UIGenTest : public qvtest::UIFolderTest {
 protected:
  // The text goes through layout.txt in the test's folder and the tool's error output is
  // discarded, so these tests can judge only the status and the output file.
  int Run(const std::string& strText, const char* szOut) { return qvtest::MakeLayout(m_dir, strText, szOut); }
};

TEST_F(UIGenTest, DescriptionBecomesTheLoadedTree) {
  // Rectangles are left, top, right, bottom, and the number after Menu's is its render priority.
  // Each "end" closes the innermost open element, which makes Play, Quit and Scores children of
  // Menu.
  ASSERT_EQ(Run("element Static Menu 0 0 480 320 2\n"
                "  element Button Play 40 40 200 100  # pixels\n"
                "    texture Tex/Button\n"
                "    look 0 0 1 0.5 0xFFFFFFFF\n"
                "    look 0 0.5 1 1 0xFFC0C0C0\n"
                "  end\n"
                "  element Button Quit 40 120 200 180\n"
                "    texture Tex/Button  # named again: one texture\n"
                "  end\n"
                "  element List Scores 260 40 440 280\n"
                "    template ListItem Row 260 40 440 80\n"
                "    end\n"
                "    element ListItem First 260 40 440 80\n"
                "    end\n"
                "  end\n"
                "end\n",
                "menu.ui"),
            0);
  // Created under the layout's id before the load, so that both buttons can resolve to this very
  // object; the checks below compare pointers.
  Texture2D* pTexture = ResourceDatabase::CreateTexture("Tex/Button", 4, 4, DEFMT_A8R8G8B8, 0, TT_2D, false);
  QvUIElement* pMenu = LoadUIElement("menu.ui");
  ASSERT_NE(pMenu, nullptr);
  EXPECT_EQ(pMenu->GetRenderPriority(), 2);
  QvUIElement* pPlay = pMenu->FindChild("Play");
  ASSERT_NE(pPlay, nullptr);
  EXPECT_EQ(pPlay->GetType(), EUI_Button);
  EXPECT_EQ(pPlay->GetLeft(), 40);
  EXPECT_EQ(pPlay->GetTop(), 40);
  // 200 - 40 = 160 wide and 100 - 40 = 60 high.
  EXPECT_EQ(pPlay->GetWidth(), 160);
  EXPECT_EQ(pPlay->GetHeight(), 60);
  EXPECT_EQ(pPlay->GetTexture(), pTexture);
  ASSERT_EQ(pPlay->GetPrimitives().m_vPrimitives.size(), 2u);
  // A look's vertices run (u0,v0), (u1,v0), (u0,v1), (u1,v1), so vertex 2 of the second look, 0
  // 0.5 1 1, has uv (0, 1).
  EXPECT_EQ(pPlay->GetPrimitives().m_vPrimitives[1].vertices[2].uv.y, 1.0f);
  EXPECT_EQ(pPlay->GetPrimitives().m_vPrimitives[1].vertices[0].color, 0xFFC0C0C0u);
  ASSERT_NE(pMenu->FindChild("Quit"), nullptr);
  EXPECT_EQ(pMenu->FindChild("Quit")->GetTexture(), pTexture);
  QvUIElement* pScores = pMenu->FindChild("Scores");
  ASSERT_NE(pScores, nullptr);
  // The template is kept apart from the items: only First counts, and Row is reached through the
  // list data.
  EXPECT_EQ(pScores->GetListItemsCount(), 1);
  EXPECT_EQ(pScores->GetListData()->m_pListItemTemplate->GetName(), TName("Row"));
}

TEST_F(UIGenTest, FaultyDescriptionsWriteNothing) {
  // Each text has one fault, the rest being valid. In the sixth, 3 is taken as the optional
  // priority and "extra" is what remains. The "look" with nothing open has a well-formed colour,
  // so only its place is wrong. The unclosed element can be noticed only once the text has ended.
  const char* const kCases[] = {
      "element Widget A 0 0 1 1\nend\n",                  // unknown type
      "element Static A 0 0 1 1\n",                       // not closed
      "element Static A 0 0 1 1\nend\nelement Static B 0 0 1 1\nend\n",  // two tops
      "element Static A 0 0 1 1\n  template ListItem T 0 0 1 1\n  end\nend\n",  // not a list
      "look 0 0 1 1 0xFF\n",                               // nothing open
      "element Static A 0 0 1 1 3 extra\nend\n",
      "element Static A 0 0 1 1\n  look 0 0 1 1 red\nend\n",  // not a colour
  };
  for (const char* szText : kCases) {
    const int nStatus = Run(szText, "bad.ui");
    // Any other status, such as a shell's code above 128 for a signal, fails the case.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << szText;  // refused, not crashed
    EXPECT_FALSE(m_dir.Exists("bad.ui")) << szText;
  }
}

}  // namespace

#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

#include <gtest/gtest.h>

#include "support/LuaTest.h"

using namespace nsQV;

TEST_F(LuaTest, ParentAffectionConstantsReachScripts) {
  static QvLuaModule s_Module("QvClientEngine", "nsQV::");
  DeclareClientParticleConstants(s_Module);
  s_Module.Open(L);
  lua_pop(L, 2);
  const struct {
    const char* name;
    const char* value;
  } rows[] = {
      {"EPA_IGNORE", "0"},
      {"EPA_PARTICLE_POSITION_ALWAYS", "1"},
      {"EPA_EMMITER_POSITION_ON_INIT", "2"},
      {"EPA_PARTICLE_SPEED_ON_INIT", "4"},
      {"EPA_PARTICLE_ACCELERATION_ON_INIT", "8"},
      {"EPA_PARTICLE_POSITION_ON_INIT", "16"},
      {"EPA_IGNORE_SCALE", "32"},
  };
  for (const auto& row : rows) EXPECT_EQ(Eval(std::string("return QvClientEngine.") + row.name), row.value) << row.name;
  EXPECT_EQ(Eval("local n = 0 for k in pairs(QvClientEngine) do n = n + 1 end return n"), "7");
}

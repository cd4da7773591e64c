/*
 * Runs game objects with script-backed states and compares the text their Lua handlers append to a
 * global log. The fixture defines three state classes and makes the objects; each test then adds
 * states, sends commands, ticks or destroys, and reads the log. Reading also empties it, so a
 * check covers just what happened since the previous read. Destruction is immediate unless a test
 * turns deferral on, and then "Destroy" handlers wait for Frame(), which also delivers "Create".
 * The record test at the end compares raw bytes and then loads them into a second object.
 */
#include "Core/Scene/QvGameObject.h"

#include <gtest/gtest.h>

#include <string>

#include "support/PropertyFixture.h"
#include "support/BridgeTestKit.h"

using namespace nsQV;

namespace {

// A state class that logs "<class>.<event>"; "Enter" also logs its argument, "same" for the
// table in the global `expected`.
std::string StateClass(const std::string& name, const std::string& more = "") {
  // The nil test comes before rawequal because `expected` may itself be unset: rawequal(nil, nil)
  // is true and would log "same" for a missing argument. rawequal compares identity, so an equal
  // copy of the table would not count.
  std::string text = R"(
$ = {hp = 1}
for _, event in ipairs{'Create', 'Tick', 'Exit', 'Destroy'} do
  $[event] = function(self) log[#log + 1] = '$.' .. event end
end
function $:Enter(arg)
  local shown = arg ~= nil and rawequal(arg, expected) and 'same' or tostring(arg)
  log[#log + 1] = '$.Enter(' .. shown .. ')'
end
)" + more;
  // The search restarts at the front after each replacement, so `name` must not contain '$' or the
  // loop never ends. `more` is appended before this point and comes last, so a handler defined
  // there replaces the one from the template.
  for (size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, name);
  return text;
}

// Lets "Tick" handlers see the world placement of a watched object.
QvTransformComponent* g_pWatched = nullptr;
// Reads g_pWatched without a check, so a test must set it before any handler calls this. The
// returned 1 tells Lua how many results were pushed.
int WorldX(lua_State* L) {
  lua_pushnumber(L, g_pWatched->GetWorldTransform().trans.x);
  return 1;
}

// The byte helpers of the property tests.
struct Wire : proptest::PropertyTest {
  using PropertyTest::Cat;
  using PropertyTest::Stream;
  using PropertyTest::Text;
  using PropertyTest::U32;
  using PropertyTest::Write;
};

class GameObjectTest : public qvtest::BridgeTest {
 protected:
  // The base set-up runs first because the registration and the class definitions below work on
  // the Lua state it provides.
  void SetUp() override {
    BridgeTest::SetUp();
    // Immediate destruction is the starting point; tests that look at the end of the frame switch
    // deferral on themselves.
    EnableDeferredDestroyObject(false);
    lua_register(L, "WorldX", WorldX);
    for (const char* name : {"Idle", "Walk", "Run"}) ASSERT_TRUE(DefineClass(name, StateClass(name)));
  }
  static QvGameObject* NewGameObject(const char* name = "Hero") {
    auto* go = static_cast<QvGameObject*>(CreateObject("QvGameObject"));
    go->SetName(name);
    return go;
  }
  // Gives a test a component under a chosen name without AddState, for instance to occupy a
  // state's name with another kind.
  static QvComponent* Named(const char* className, const char* name) {
    QvComponent* component = CreateComponent(className);
    component->SetName(name);
    return component;
  }
  // The log since the last call.
  std::string Events() {
    // The text is taken before the table is replaced. Handlers look up the global `log` on each
    // call, so they write to the new table from then on.
    const std::string log = ScriptLog();
    Lua("log = {}");
    return log;
  }
  // A registry reference to the value of a Lua expression.
  int Ref(const std::string& expression) {
    // The assignment returns nothing, hence "nil"; anything else means the expression failed.
    // luaL_ref pops the value that lua_getglobal pushed, so the stack ends as it began. The caller
    // owns the reference until it unrefs it or hands it to ExecuteCmd.
    EXPECT_EQ(Lua("held = " + expression), "nil");
    lua_getglobal(L, "held");
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // Runs code with `self` bound to the instance behind a registry reference.
  std::string OnInstance(int ref, const std::string& code) {
    // lua_setglobal pops what lua_rawgeti pushed, so the stack stays balanced. `self` remains set
    // after the call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setglobal(L, "self");
    return Lua(code);
  }
};

TEST_F(GameObjectTest, StatesGetEnterCreateTickExitAndDestroyInOrder) {
  EnableDeferredDestroyObject(true);
  QvGameObject* go = NewGameObject();
  EXPECT_FALSE(go->IsCurState("Idle"));
  EXPECT_TRUE(go->AddState("Idle"));
  EXPECT_EQ(Events(), "Idle.Enter(nil)");  // at once, before its "Create"
  EXPECT_TRUE(go->AddState("Walk"));
  // Names match without regard to case, so "walk" finds Walk. The call reports success and the
  // component count stays at 2.
  EXPECT_TRUE(go->AddState("walk"));  // already there: adds nothing
  EXPECT_EQ(go->GetComponents().Num(), 2u);
  EXPECT_TRUE(go->IsCurState("Idle"));
  EXPECT_EQ(Events(), "");
  // "Create" reaches both states, in the order they were added, and not just the current one.
  Frame();
  EXPECT_EQ(Events(), "Idle.Create Walk.Create");

  EXPECT_TRUE(go->AddTransition("go", "Idle", "Walk"));
  EXPECT_TRUE(go->AddTransition("stop", "Walk", "Idle"));
  EXPECT_FALSE(go->AddTransition("go", "Run", "Walk"));  // no such state
  go->Tick();
  go->Tick();
  EXPECT_EQ(Events(), "Idle.Tick Idle.Tick");  // only the current state ticks
  // ChangeState reports true here, yet Idle is still current afterwards. The log read below holds
  // one Exit and Enter pair for each of the two commands and no third pair.
  EXPECT_TRUE(go->ChangeState("Walk"));
  EXPECT_TRUE(go->IsCurState("Idle"));
  EXPECT_TRUE(go->ExecuteCmd("go"));
  EXPECT_TRUE(go->IsCurState("Walk"));
  go->Tick();
  EXPECT_TRUE(go->ExecuteCmd("stop"));
  EXPECT_EQ(Events(), "Idle.Exit Walk.Enter(nil) Walk.Tick Walk.Exit Idle.Enter(nil)");

  // With deferral on this just queues the object, so the log stays empty until Frame() carries the
  // destruction out.
  DestroyObject(go);
  EXPECT_EQ(Events(), "");
  Frame();
  EXPECT_EQ(Events(), "Idle.Destroy Walk.Destroy");
}

TEST_F(GameObjectTest, InstancesKnowTheirStateAndGameObjectAndShareTheMainTable) {
  // Replaces the hook that fills in defaults and records what it sees. `seen` is overwritten for
  // each instance, so the value read later belongs to Walk, the last one made.
  Lua("function SetDefaultField(instance) seen = tostring(instance.stateObject) end");
  QvGameObject* go = NewGameObject();
  ASSERT_TRUE(go->AddState("Idle"));
  ASSERT_TRUE(go->AddState("Walk"));
  EXPECT_EQ(Lua("return seen"), "nil");  // "stateObject" comes after the defaults
  QvStateComponent* idle = go->FindState("Idle");
  QvStateComponent* walk = go->FindState("Walk");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(go->GetScript(), idle->GetScript());  // the first state's instance is the main table
  EXPECT_EQ(OnInstance(walk->GetScript(), "return self.stateObject:GetName() .. ' ' .. self.gameObject:GetName()"),
            "Walk Hero");
  // Puts Walk's instance in a global so that the script can compare it by identity with the field
  // `Walk` of the main table.
  lua_rawgeti(L, LUA_REGISTRYINDEX, walk->GetScript());
  lua_setglobal(L, "walk");
  EXPECT_EQ(OnInstance(idle->GetScript(), "return rawequal(self.Walk, walk)"), "true");
  EXPECT_EQ(OnInstance(idle->GetScript(), "return self.stateObject:GetName()"), "Idle");
}

// The engine's own fields go in raw: a class's __newindex would raise outside a protected call.
TEST_F(GameObjectTest, EngineFieldsPassByAClassThatRefusesNewFields) {
  ASSERT_TRUE(DefineClass("Sealed", StateClass("Sealed", "function Sealed.__newindex(t, k) error('sealed ' .. k) end")));
  QvGameObject* go = NewGameObject();
  ASSERT_TRUE(go->AddState("Sealed"));
  EXPECT_EQ(OnInstance(go->GetScript(), "return self.stateObject:GetName() .. ' ' .. self.gameObject:GetName()"),
            "Sealed Hero");
  // A script's own writes still meet the class's rule.
  EXPECT_NE(OnInstance(go->GetScript(), "local ok, e = pcall(function() self.mood = 1 end) return e").find("sealed mood"),
            std::string::npos);
}

TEST_F(GameObjectTest, CommandsWithoutAMatchingStateSendNothingAndReleaseTheArgument) {
  QvGameObject* empty = NewGameObject("Empty");
  EXPECT_EQ(empty->GetCurState(), nullptr);
  // Having no current state does not count as a match for the invalid name.
  EXPECT_FALSE(empty->IsCurState(TName::INVALID));

  QvGameObject* go = NewGameObject();
  go->AddState("Idle");
  go->AddState("Walk");
  // Occupies the name Run with something that is not a state, so the "bolt" transition below has a
  // target name but no state to enter.
  go->AddObjectComponent(Named("TestComp", "Run"));
  ASSERT_NE(go->FindComponent("Run"), nullptr);
  EXPECT_EQ(go->FindState("Run"), nullptr);  // not a state, whatever its name
  go->AddTransition("go", "Idle", "Walk");
  go->AddTransition("stop", "Walk", "Idle");
  // The source state must exist when a transition is added, but the target is not checked: this
  // one is stored, as the HasTransition check near the end shows, and fails when the command runs.
  go->AddTransition("bolt", "Idle", "Run");
  Events();

  struct Case {
    QvGameObject* target;
    const char* command;
  } cases[] = {{empty, "go"}, {go, "stop"}, {go, "jump"}, {go, "bolt"}};
  // Four ways to fail: no states at all, a command that belongs to Walk while Idle is current, an
  // unknown command, and a target that is no state.
  for (const Case& c : cases) {
    const int argument = Ref("{}");
    EXPECT_FALSE(c.target->ExecuteCmd(c.command, argument)) << c.command;
    // luaL_ref hands out the most recently freed slot first. Getting the same number again
    // therefore shows that ExecuteCmd released the argument even though it failed.
    EXPECT_EQ(Ref("{}"), argument) << c.command;  // the reference was given back
    // Frees the reference made by the check above, which has the same number when that check
    // passed.
    luaL_unref(L, LUA_REGISTRYINDEX, argument);
    EXPECT_EQ(Events(), "") << c.command;
  }
  EXPECT_TRUE(go->IsCurState("Idle"));

  testing::internal::CaptureStdout();
  // One state holds one target per command name. The refusal keeps the first target, so "go" still
  // leads to Walk below.
  EXPECT_FALSE(go->AddTransition("go", "Idle", "Run"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Failed to add transition, command name is [go], transition state name is [Run], because "
            "has the same command name!!!\n");
  QvStateComponent* idle = go->FindState("Idle");
  EXPECT_EQ(idle->HasTransition("go"), TName("Walk"));
  // Removes that one command; "bolt" on the same state stays.
  idle->RemoveTransition("go");
  EXPECT_EQ(idle->HasTransition("go"), TName::INVALID);
  EXPECT_EQ(idle->HasTransition("bolt"), TName("Run"));
  EXPECT_FALSE(go->ExecuteCmd("go"));
}

TEST_F(GameObjectTest, EnterReceivesTheArgumentAndASelfTransitionReenters) {
  QvGameObject* go = NewGameObject();
  go->AddState("Idle");
  go->AddState("Walk");
  go->AddTransition("go", "Idle", "Walk");
  go->AddTransition("again", "Walk", "Walk");
  Events();
  Lua("expected = {}");
  // Passes the very table held in `expected`, so "same" in the log proves that Enter got that
  // table and not a copy. ExecuteCmd takes over the reference, so nothing is unreferenced here.
  EXPECT_TRUE(go->ExecuteCmd("go", Ref("expected")));
  EXPECT_TRUE(go->ExecuteCmd("again", Ref("'fast'")));
  // A transition from Walk to itself still runs Exit and then Enter. Without an argument Enter
  // receives nil, not the 'fast' of the previous command.
  EXPECT_TRUE(go->ExecuteCmd("again"));
  EXPECT_EQ(Events(), "Idle.Exit Walk.Enter(same) Walk.Exit Walk.Enter(fast) Walk.Exit Walk.Enter(nil)");
}

TEST_F(GameObjectTest, RemovedCurrentStatesAreDroppedSafely) {
  EnableDeferredDestroyObject(true);
  QvGameObject* go = NewGameObject();
  go->AddState("Idle");
  go->AddState("Walk");
  go->AddTransition("go", "Idle", "Walk");
  Events();
  // The game object forgets its current state at once, although the component itself lives until
  // the end of the frame.
  go->RemoveState("Idle");
  EXPECT_EQ(go->GetCurState(), nullptr);
  go->Tick();
  Frame();  // "Create" still reaches the removed state: it goes at the end of the frame
  go->Tick();
  EXPECT_FALSE(go->ExecuteCmd("go"));
  // No "Idle.Exit" appears: removing a state is not a transition. Neither tick logged anything,
  // since no state was current.
  EXPECT_EQ(Events(), "Idle.Create Walk.Create Idle.Destroy");

  // Removed another way, the state is dropped at its next use.
  ASSERT_TRUE(go->AddState("Idle"));
  EXPECT_TRUE(go->IsCurState("Idle"));
  // Goes round RemoveState. The log below has no "Idle.Tick", so the following tick noticed that
  // the state had left.
  go->RemoveObjectComponent("Idle");
  go->Tick();
  Frame();
  go->Tick();
  EXPECT_EQ(go->GetCurState(), nullptr);
  EXPECT_EQ(Events(), "Idle.Enter(nil) Idle.Create Idle.Destroy");
}

// Destroyed at once and added again, a state may come back at its old address: it is a new
// state all the same, and becomes current through "Enter".
TEST_F(GameObjectTest, AStateAddedAgainUnderItsNameIsEnteredAgain) {
  QvGameObject* go = NewGameObject();
  ASSERT_TRUE(go->AddState("Idle"));
  go->RemoveObjectComponent("Idle");
  ASSERT_TRUE(go->AddState("Idle"));
  // The second Enter is the point: a comparison by address or by name alone could take the new
  // Idle for the old one and skip it.
  EXPECT_EQ(Events(), "Idle.Enter(nil) Idle.Destroy Idle.Enter(nil)");
  EXPECT_TRUE(go->IsCurState("Idle"));
}

TEST_F(GameObjectTest, AnExitHandlerThatRemovesTheTargetOrTheGameObjectEndsTheCommand) {
  ASSERT_TRUE(DefineClass("Leave", StateClass("Leave", "function Leave:Exit() Remove() end")));
  // Static because a lambda passed as a lua_CFunction cannot capture locals.
  static QvGameObject* s_pGameObject;
  static bool s_bWhole;
  lua_register(L, "Remove", [](lua_State*) {
    if (s_bWhole) {
      // Destroys the game object while its own ExecuteCmd is still waiting for the Exit handler,
      // so after that handler returns the command may not touch the object's members.
      ActrualDestroyObject(s_pGameObject);
    } else {
      s_pGameObject->RemoveState("Walk");
    }
    return 0;
  });
  // The first round removes just the target and the second the whole object. In both the command
  // returns false, gives the argument back and enters nothing.
  for (bool whole : {false, true}) {
    s_bWhole = whole;
    s_pGameObject = NewGameObject();
    s_pGameObject->AddState("Leave");
    s_pGameObject->AddState("Walk");
    s_pGameObject->AddTransition("go", "Leave", "Walk");
    Events();
    const int argument = Ref("{}");
    EXPECT_FALSE(s_pGameObject->ExecuteCmd("go", argument));
    EXPECT_EQ(Ref("{}"), argument);
    luaL_unref(L, LUA_REGISTRYINDEX, argument);
    EXPECT_EQ(Events(), whole ? "Leave.Destroy Walk.Destroy" : "Walk.Destroy");
    // After the other round the pointer leads to a destroyed object, so the question is asked in
    // this round alone.
    if (!whole) {
      EXPECT_EQ(s_pGameObject->GetCurState(), nullptr);
    }
  }
}

TEST_F(GameObjectTest, AddStateRefusesWhatItCannotAttach) {
  EnableDeferredDestroyObject(true);
  QvGameObject* go = NewGameObject();
  // Counted with the game object already alive. The "TestComp" added below accounts for the one
  // extra object after the frame; the refused state must be gone by then.
  const uint32_t live = GetLiveObjectCount();
  EXPECT_FALSE(go->AddState("Nobody"));
  go->AddObjectComponent(Named("TestComp", "Walk"));  // another kind holds the name
  testing::internal::CaptureStdout();
  // The state and its script instance are made before the name clash is found. That is why
  // "Walk.Destroy" is logged later without an "Enter" or "Create" before it.
  EXPECT_FALSE(go->AddState("Walk"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CoreError] The same name [Walk] Component has exist!!!\n");
  EXPECT_EQ(go->GetCurState(), nullptr);
  Frame();
  EXPECT_EQ(GetLiveObjectCount(), live + 1);
  EXPECT_EQ(Events(), "Walk.Destroy");  // the refused state's instance was made
  go->RemoveState("Walk");  // every component of the name
  Frame();
  EXPECT_EQ(GetLiveObjectCount(), live);
}

TEST_F(GameObjectTest, TheTickPlacesTheTreeBeforeTheCurrentStateTicks) {
  ASSERT_TRUE(DefineClass("Watch", StateClass("Watch", "function Watch:Tick() log[#log + 1] = WorldX() end")));
  QvGameObject* go = NewGameObject();
  auto* child = static_cast<QvTransformComponent*>(CreateComponent("QvTransformComponent"));
  go->Attach(child);
  // The Watch handler reads this pointer during Tick, so it has to be set before the first one.
  g_pWatched = child;
  go->AddState("Watch");
  go->m_tmLocal.Translation(2, 0, 0);
  child->m_tmLocal.Translation(1, 0, 0);
  Events();
  // 2 + 1 gives 3 and, after the move, 5 + 1 gives 6. A state ticked before the tree was placed
  // would log the previous placement, 3, the second time.
  go->Tick();
  go->m_tmLocal.Translation(5, 0, 0);
  go->Tick();
  EXPECT_EQ(Events(), "3 6");
}

TEST_F(GameObjectTest, RecordsCarryPlacementAndStatesButNoTransitionsOrCurrentState) {
  QvGameObject* go = NewGameObject();
  // The quaternion has unit length, since 0.36 + 0.64 = 1, and no two members of the transform
  // share a value.
  go->m_tmLocal = QuatTransform(Vec3(1, 2, 3), Quat(0, 0.6f, 0, 0.8f), Vec3(2, 2, 2));
  go->AddState("Idle");
  go->AddState("Walk");
  go->AddTransition("go", "Idle", "Walk");
  OnInstance(go->FindState("Walk")->GetScript(), "self.hp = 7");
  Frame();
  Events();

  const auto bytes = Wire::Write([&](QvSerializer& w) { w.DumpObject(go); });
  // Spells out the record up to the start of the first state's own data. The states are written
  // inside the game object's record, ahead of its placement.
  const auto head = Wire::Cat({Wire::Text("QvGameObject"), Wire::U32(0), Wire::U32(0xFFFFFFFF), Wire::U32(0),
                               Wire::Text("Hero"), Wire::U32(2), Wire::Text("QvStateComponent"), Wire::U32(0),
                               Wire::U32(0xFFFFFFFF), Wire::U32(0), Wire::Text("Idle"), Wire::U32(0)});
  // Keeps both byte comparisons below inside the buffer.
  ASSERT_GT(bytes.size(), head.size() + 40);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  // The placement is the last 40 bytes: 12 for the translation, 16 for the rotation, 12 for the
  // scale. This compares the first 12 of them.
  EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 40, &go->m_tmLocal.trans, 12), 0);

  QvBinReader reader(Wire::Stream(bytes));
  QvObject* read = reader.LoadObject();
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->GetNativeClass()->Is(QvGameObject::StaticGetNativeClass()));
  auto* copy = static_cast<QvGameObject*>(read);
  EXPECT_EQ(reader.GetCurPos(), bytes.size());
  EXPECT_EQ(copy->m_tmLocal, go->m_tmLocal);
  EXPECT_EQ(copy->GetCurState(), nullptr);
  QvStateComponent* walk = copy->FindState("Walk");
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(copy->FindState("Idle"), nullptr);
  EXPECT_EQ(copy->FindState("Idle")->HasTransition("go"), TName::INVALID);
  // hp = 7 comes from the record, while stateObject has to lead to the copy's own state.
  EXPECT_EQ(OnInstance(walk->GetScript(), "return self.hp .. ' ' .. self.stateObject:GetName()"), "7 Walk");
  EXPECT_EQ(copy->GetScript(), copy->FindState("Idle")->GetScript());
  EXPECT_FALSE(copy->ExecuteCmd("go"));
  Frame();
  // No "Enter" is logged after loading: the states get "Create" from the frame, but none of them
  // is current.
  EXPECT_EQ(Events(), "Idle.Create Walk.Create");
}

}  // namespace

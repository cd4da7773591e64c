/*
 * Checks how Lua classes are registered, instantiated for components, saved, loaded and reloaded.
 * A class is a global table defined by a script; creating an object with its name attaches a
 * component whose instance is a table held through a Lua registry reference, and the first one
 * becomes the owner's main table. Tests publish these references as globals to inspect them from
 * Lua, and the scripts append their events to the global `log`, which is compared as one line.
 * "Create" waits for the next frame, while "Tick" runs at once, so the calls to Frame decide the
 * expected order.
 */
#include "Core/Script/QvScriptComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/IO/QvSerializer.h"
#include "support/BridgeTestKit.h"

namespace {

using namespace nsQV;
using qvtest::BridgeTest;

// Logs every event with the instance's hp.
const char* kEnemy = R"(
Enemy = {hp = 10, id = 1234567, ratio = 0.123456789, tags = {boss = false}}
function Enemy:Create() log[#log + 1] = 'Create:' .. self.hp end
function Enemy:Tick() log[#log + 1] = 'Tick:' .. self.hp end
function Enemy:Destroy() log[#log + 1] = 'Destroy:' .. self.hp end
function Enemy:Version() return 1 end
)";

class QvScriptComponentTest : public BridgeTest {
 protected:
  QvScriptComponent* Component(QvObject* owner, const char* name) {
    // A script component bears the name of its class, so the class name is also the key for
    // finding it on its owner.
    return AsScriptComponent(owner->FindComponent(name));
  }
  // Sets the global `name` to the table under a registry reference.
  void SetGlobalRef(const char* name, int ref) {
    // The reference itself stays with its component. The global is a second hold on the table,
    // which therefore outlives the component if that releases its reference.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setglobal(L, name);
    ExpectEmptyStack();
  }
  std::string Saved(QvScriptComponent* component) {
    QvDataBuffer buffer;
    QvBinWriter writer(&buffer);
    // The whole record is one string, so reading a single string back from the same buffer gives
    // the saved Lua text.
    component->CustomSerialize(writer);
    QvBinReader reader(&buffer);
    QvStringA text;
    reader << text;
    ExpectEmptyStack();
    return text.GetString();
  }
};

TEST_F(QvScriptComponentTest, RegistryByNameAndFile) {
  // `runs` counts how often the script is executed. It stays 1 after the second registration,
  // which succeeds without running its code and without changing the recorded file.
  ASSERT_TRUE(DefineClass("Foo", "runs = (runs or 0) + 1 Foo = {}"));
  EXPECT_TRUE(DefineClass("Foo", "runs = 100 Foo = {}", "Src/Other.lua"));  // not run again
  EXPECT_EQ(Lua("return runs"), "1");
  EXPECT_NE(GetScriptClass("Foo"), InvalidScriptObj);
  EXPECT_EQ(GetScriptClassFile("Foo"), TName("Src/Foo.lua"));
  // The lookup from file to class accepts either slash and any case; a file that no class came
  // from gives INVALID.
  EXPECT_EQ(GetScriptClassName("Src\\Foo.LUA"), TName("Foo"));
  EXPECT_EQ(GetScriptClassName("Src/Bar.lua"), TName::INVALID);
  // Registration points the class's `__index` at the class itself, which lets the class serve
  // directly as the metatable of its instances.
  EXPECT_EQ(Lua("return Foo.__index == Foo"), "true");

  // The script runs without error here, but its global is not a table, and that alone makes the
  // registration fail.
  EXPECT_FALSE(DefineClass("NoTable", "NoTable = 5"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DefineClass("Broken", "Broken = {"));
  EXPECT_FALSE(RegistScriptClass("Missing", "Src/Missing.lua"));
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Failed to luaL_loadbuffer with lua file [Src/Broken.lua]"), std::string::npos);
  EXPECT_NE(log.find("Src/Missing.lua"), std::string::npos);
  EXPECT_EQ(GetScriptClass("NoTable"), InvalidScriptObj);

  UnRegistScriptClass("Foo");
  ExpectEmptyStack();
  EXPECT_EQ(GetScriptClass("Foo"), InvalidScriptObj);
  EXPECT_EQ(Lua("return unRegister__old_Foo == Foo"), "true");
  // Unregistering a name that is no longer registered must leave the Lua stack balanced as well.
  UnRegistScriptClass("Foo");
  ExpectEmptyStack();
}

TEST_F(QvScriptComponentTest, InstancesAreDataCopiesWithMethodsThroughTheClass) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  QvObject* a = CreateObject("QvObject", "Enemy");
  // A second instance is needed to show that the copies share no data with each other, not just
  // none with the class.
  QvObject* b = CreateObject("QvObject", "Enemy");
  ExpectEmptyStack();
  QvScriptComponent* ca = Component(a, "Enemy");
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->GetName(), TName("Enemy"));
  EXPECT_EQ(a->GetScript(), ca->GetScript());
  SetGlobalRef("a", a->GetScript());
  SetGlobalRef("b", b->GetScript());
  // rawget bypasses the metatable: `hp` is the instance's own field, `Tick` is not, and `Version`
  // is still reachable through the class.
  EXPECT_EQ(Lua("return rawget(a, 'hp') .. ' ' .. tostring(rawget(a, 'Tick')) .. ' ' .. a:Version()"), "10 nil 1");
  // The class's own `__index` must not be copied along with the data.
  EXPECT_EQ(Lua("return getmetatable(a) == Enemy and rawget(a, '__index') == nil"), "true");
  // Subtables are copied too. A shared `tags` would let one enemy's change show up in the others.
  EXPECT_EQ(Lua("return a.tags ~= Enemy.tags and a.tags ~= b.tags and a.tags.boss == false"), "true");
  // Both numbers have more than six significant digits, so a copy that rounds would turn
  // 0.123456789 into 0.123457 and fail.
  EXPECT_EQ(Lua("return a.id == 1234567 and a.ratio == 0.123456789"), "true");
  EXPECT_EQ(Lua("return swig_type(a.gameObject)"), "nsQV::QvObject *|QvObject *");
  // An unknown class name fails without leaving a half-made component on the owner.
  EXPECT_FALSE(a->AttachScriptComponent("NotAClass", 1));
  EXPECT_EQ(a->FindComponent("NotAClass"), nullptr);
}

TEST_F(QvScriptComponentTest, TwoComponentsShareTheMainTable) {
  ASSERT_TRUE(DefineClass("Body", "Body = {hp = 3, UnSerializeFields = {'cache'}}"));
  ASSERT_TRUE(DefineClass("Brain", "Brain = {iq = 7}"));
  QvObject* owner = CreateObject("QvObject", "Body");
  ASSERT_TRUE(owner->AttachScriptComponent("Brain", 1));
  QvScriptComponent* body = Component(owner, "Body");
  QvScriptComponent* brain = Component(owner, "Brain");
  // The first component's instance doubles as the owner's main table; the second one is stored
  // inside it under its class name.
  EXPECT_EQ(owner->GetScript(), body->GetScript());
  SetGlobalRef("main", owner->GetScript());
  SetGlobalRef("brain", brain->GetScript());
  EXPECT_EQ(Lua("return main.Brain == brain and brain.gameObject ~= nil"), "true");

  // `cache` is named in the class's UnSerializeFields and must not be saved, while `mood`, which
  // the class never declared, must be.
  EXPECT_EQ(Lua("main.cache = {1, 2} main.mood = 'calm' return true"), "true");
  std::string text = Saved(body);
  EXPECT_EQ(text.rfind("return {", 0), 0u) << text;
  // The Brain instance is linked into the main table but stays out of its text, since its own
  // component saves it. Writing it here too would store the data twice.
  EXPECT_EQ(text.find("Brain"), std::string::npos) << text;
  EXPECT_EQ(text.find("cache"), std::string::npos) << text;
  EXPECT_NE(text.find("mood=\"calm\","), std::string::npos) << text;
  EXPECT_NE(text.find("hp=3,"), std::string::npos) << text;
  EXPECT_EQ(Saved(brain), "return {iq=7,}");

  // The main table goes with its component; the other instance stays where it was stored.
  DestroyObject(body);
  // Destruction is deferred by default, so the component keeps its instance until the pending
  // objects are processed.
  DestroyPendingObjects();
  EXPECT_EQ(owner->GetScript(), InvalidScriptObj);
  EXPECT_EQ(Lua("return main.Brain == brain"), "true");
}

TEST_F(QvScriptComponentTest, CreateComesAtTheNextFrameBeforeDeferredDestruction) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  QvObject* enemy = CreateObject("QvObject", "Enemy");
  EXPECT_EQ(ScriptLog(), "");
  // Tick reaches the script immediately, ahead of the queued "Create". In the frame that follows,
  // "Create" is delivered before the pending destruction, so even an object destroyed in its first
  // frame gets both events.
  enemy->Tick();
  DestroyObject(enemy);
  Frame();
  EXPECT_EQ(ScriptLog(), "Tick:10 Create:10 Destroy:10");
  // A second frame must add nothing: each queued event is delivered once.
  Frame();
  EXPECT_EQ(ScriptLog(), "Tick:10 Create:10 Destroy:10");
}

TEST_F(QvScriptComponentTest, ComponentsGoneBeforeTheFrameGetNoCreate) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  // Immediate destruction removes the component while its "Create" is still queued. The queue
  // entry has to go with it, or the next frame would use a dead component.
  EnableDeferredDestroyObject(false);
  DestroyObject(CreateObject("QvObject", "Enemy"));
  EXPECT_EQ(ScriptLog(), "Destroy:10");
  // The next object and component take the freed slots (and likely the addresses): one Create.
  QvObject* next = CreateObject("QvObject", "Enemy");
  Frame();
  EXPECT_EQ(ScriptLog(), "Destroy:10 Create:10");
  DestroyObject(next);
  // The switch is not tied to this test's objects, and other tests count on deferred destruction,
  // so it is turned back on.
  EnableDeferredDestroyObject(true);
}

TEST_F(QvScriptComponentTest, CreateEventsQueuedDuringDeliveryArriveInTheSamePass) {
  ASSERT_TRUE(DefineClass("Minion", "Minion = {} function Minion:Create() log[#log + 1] = 'Minion' end"));
  ASSERT_TRUE(DefineClass("Boss", R"(Boss = {}
    function Boss:Create()
      log[#log + 1] = 'Boss'
      self.gameObject:AttachScriptComponent('Minion')
      QvCoreDeliver()
    end)"));
  // Gives the script a way to start delivery from inside a delivery. Boss attaches Minion and then
  // calls this, so the queue grows and is walked again while the outer pass is still busy with
  // Boss.
  lua_pushcfunction(L, [](lua_State*) {
    QvScriptComponent::DeferredInvokeScriptComponentCreate();
    return 0;
  });
  lua_setglobal(L, "QvCoreDeliver");
  CreateObject("QvObject", "Boss");
  Frame();
  // One entry each: the nested pass neither repeats Boss, whose "Create" is still running, nor
  // loses Minion.
  EXPECT_EQ(ScriptLog(), "Boss Minion");
  Frame();
  EXPECT_EQ(ScriptLog(), "Boss Minion");
}

TEST_F(QvScriptComponentTest, MissingAndFailingMethodsAreLoggedEveryTime) {
  ASSERT_TRUE(DefineClass("Quiet", "Quiet = {} function Quiet:Create() error('bad start') end"));
  QvObject* quiet = CreateObject("QvObject", "Quiet");
  testing::internal::CaptureStdout();
  // The error raised in "Create" is caught and logged with its message, and the component goes on
  // receiving events.
  Frame();
  quiet->Tick();
  quiet->Tick();
  DestroyObject(quiet);
  Frame();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Invoke lua class [Quiet] function [Create] Failed! "), std::string::npos) << log;
  EXPECT_NE(log.find("bad start"), std::string::npos) << log;
  const std::string missingTick =
      "[CoreError] Invoke lua class [Quiet] function [Tick] Failed, because this isn't function!!!";
  size_t first = log.find(missingTick);
  ASSERT_NE(first, std::string::npos) << log;
  // Searching past the first hit proves that the second Tick was logged as well, so the message is
  // not limited to one per class.
  EXPECT_NE(log.find(missingTick, first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("[CoreError] Invoke lua class [Quiet] function [Destroy] Failed, because this isn't function!!!"),
            std::string::npos)
      << log;
}

TEST_F(QvScriptComponentTest, InvokeWithAnArgumentReleasesIt) {
  ASSERT_TRUE(DefineClass("Door", "Door = {} function Door:Open(how) log[#log + 1] = how end"));
  QvObject* door = CreateObject("QvObject", "Door");
  QvScriptComponent* component = Component(door, "Door");
  lua_pushstring(L, "wide");
  const int argument = luaL_ref(L, LUA_REGISTRYINDEX);
  // The call takes over the argument's registry reference, so the caller must not release it
  // again.
  component->InvokeEvent("Open", argument);
  ExpectEmptyStack();
  EXPECT_EQ(ScriptLog(), "wide");
  // The released slot is the next one taken.
  lua_pushboolean(L, 1);
  EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), argument);
  lua_pushstring(L, "x");
  // `Door` has no `Close`, so this second reference shows that the argument is given back even
  // when no method takes it. The next luaL_ref returning the same number is the proof.
  const int unused = luaL_ref(L, LUA_REGISTRYINDEX);
  testing::internal::CaptureStdout();
  component->InvokeEvent("Close", unused);
  testing::internal::GetCapturedStdout();
  lua_pushboolean(L, 1);
  EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), unused);
  ExpectEmptyStack();
}

TEST_F(QvScriptComponentTest, HooksSeeInstanceAndTableAndTheirErrorsAreCaught) {
  ASSERT_TRUE(DefineClass("Unit", "Unit = {hp = 1}"));
  // The instance already has its metatable when SetDefaultField sees it. The raised error is
  // logged and does not undo the creation. ProcessSubTable leaves no entry here; it runs when
  // saved data is read.
  Lua(R"(function SetDefaultField(instance, class)
           log[#log + 1] = 'default:' .. tostring(getmetatable(instance) == class)
           error('hook failed')
         end
         function ProcessSubTable(instance, class) log[#log + 1] = 'sub:' .. instance.hp end)");
  testing::internal::CaptureStdout();
  QvObject* unit = CreateObject("QvObject", "Unit");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[CoreError] Invoke lua class [Unit] function [SetDefaultField] Failed! "), std::string::npos)
      << log;
  ASSERT_NE(unit->GetScript(), InvalidScriptObj);
  EXPECT_EQ(ScriptLog(), "default:true");
  // Removed so that its error does not return when the copy is read further down.
  Lua("SetDefaultField = nil");

  QvScriptComponent* component = Component(unit, "Unit");
  SetGlobalRef("u", unit->GetScript());
  Lua("u.hp = 42");
  QvDataBuffer buffer;
  QvBinWriter writer(&buffer);
  EXPECT_TRUE(component->CustomSerialize(writer));

  // Read into a new component: the same data under a new instance of the class.
  QvScriptComponent* copy = static_cast<QvScriptComponent*>(CreateComponent("QvScriptComponent"));
  // The saved text holds plain data and no class name, so the component must be named before it
  // reads.
  copy->SetName("Unit");
  QvBinReader reader(&buffer);
  EXPECT_TRUE(copy->CustomSerialize(reader));
  ExpectEmptyStack();
  SetGlobalRef("c", copy->GetScript());
  // The copy has the saved 42 and not the class default of 1, in a table of its own.
  EXPECT_EQ(Lua("return c ~= u and c.hp == 42 and getmetatable(c) == Unit"), "true");
  EXPECT_EQ(ScriptLog(), "default:true sub:42");
  DestroyObject(copy);
}

TEST_F(QvScriptComponentTest, InstancesTravelInsideObjectRecords) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  QvObject* enemy = CreateObject("QvObject", "Enemy");
  SetGlobalRef("e", enemy->GetScript());
  Lua("e.hp = 42 e.loot = {gold = 3}");
  QvDataBuffer buffer;
  QvBinWriter writer(&buffer);
  // Dumping the owner carries the component and its instance along, including `loot`, a field the
  // class does not declare.
  ASSERT_TRUE(writer.DumpObject(enemy));
  ExpectEmptyStack();

  QvBinReader reader(&buffer);
  QvObject* copy = reader.LoadObject();
  ExpectEmptyStack();
  ASSERT_NE(copy, nullptr);
  QvScriptComponent* component = Component(copy, "Enemy");
  ASSERT_NE(component, nullptr);
  // The loaded owner must point at the new instance, just as a freshly created one does.
  EXPECT_EQ(copy->GetScript(), component->GetScript());
  SetGlobalRef("c", copy->GetScript());
  EXPECT_EQ(Lua("return c ~= e and c.hp .. ' ' .. c.loot.gold .. ' ' .. c:Version()"), "42 3 1");
  Frame();
  // Original and copy each get their "Create" in the same frame. The copy already reports 42, so
  // its data was in place before the event.
  EXPECT_EQ(ScriptLog(), "Create:42 Create:42");
}

TEST_F(QvScriptComponentTest, SavedTextsAreDataOnly) {
  ASSERT_TRUE(DefineClass("Unit", "Unit = {}"));
  QvScriptComponent* component = static_cast<QvScriptComponent*>(CreateComponent("QvScriptComponent"));
  component->SetName("Unit");
  // If the first text were executed, it would end the test process. The others cover a call with a
  // side effect on disk, a value that is no table and a text that breaks off.
  const std::vector<std::string> texts = {"return {x=os.exit(7)}", "return {x=io.open('/tmp/qv-never', 'w')}",
                                          "return 'text'", "return {"};
  for (const std::string& text : texts) {
    QvDataBuffer buffer;
    QvBinWriter writer(&buffer);
    QvStringA saved(text.c_str());
    // Writes the bare string in the layout the component uses for its own text, so the reader
    // meets it exactly where it expects saved data.
    writer << saved;
    QvBinReader reader(&buffer);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(component->CustomSerialize(reader)) << text;
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[CoreError] Create new table object failed!!!["), std::string::npos) << log;
    EXPECT_EQ(component->GetScript(), InvalidScriptObj);
    ExpectEmptyStack();
  }
  // No instance: an empty text, which reads back as a failure without a line.
  QvDataBuffer buffer;
  QvBinWriter writer(&buffer);
  EXPECT_FALSE(component->CustomSerialize(writer));
  // Although saving reports failure, the empty text still takes its four bytes in the stream.
  EXPECT_EQ(buffer.GetSize(), 4u);
  QvBinReader reader(&buffer);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(component->CustomSerialize(reader));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  DestroyObject(component);
}

TEST_F(QvScriptComponentTest, ReplacedInstanceIsReleasedAndTheOwnerFollows) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  QvObject* enemy = CreateObject("QvObject", "Enemy");
  QvScriptComponent* component = Component(enemy, "Enemy");
  // Kept to prove the release below. The new instance must take its reference before the old one
  // is given back; otherwise it would occupy this very slot.
  const int first = component->GetScript();
  EXPECT_NE(component->Create("return {hp=99,}"), InvalidScriptObj);
  // The owner held the old reference as its main table and has to be moved to the new one, or it
  // would keep a released number.
  EXPECT_EQ(enemy->GetScript(), component->GetScript());
  SetGlobalRef("e", enemy->GetScript());
  EXPECT_EQ(Lua("return e.hp .. ' ' .. tostring(e.gameObject ~= nil) .. ' ' .. e:Version()"), "99 true 1");
  lua_pushboolean(L, 1);
  EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), first);  // the old reference was given back
  ExpectEmptyStack();
  EXPECT_EQ(ScriptLog(), "");  // the replaced instance got no event
}

TEST_F(QvScriptComponentTest, ReloadKeepsStateThroughRestoreField) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  QvObject* a = CreateObject("QvObject", "Enemy");
  QvObject* b = CreateObject("QvObject", "Enemy");
  SetGlobalRef("a", a->GetScript());
  SetGlobalRef("b", b->GetScript());
  Lua("a.hp = 5 b.hp = 7");
  // Delivers the pending "Create" events, so the ones seen after the reload belong to the new
  // instances.
  Frame();
  EXPECT_EQ(ScriptLog(), "Create:5 Create:7");
  Lua("log = {}");

  // The new class default is 100, so finding 5 and 7 afterwards shows that the values came through
  // RestoreField, while Version returning 2 shows that the new code is in use.
  m_Dir.WriteFile("Src/Enemy.lua", std::string(kEnemy) + R"(
    Enemy.hp = 100
    function Enemy:Version() return 2 end
    function RestoreField(instance, saved) instance.hp = saved.hp end)");
  ReloadScript("Enemy");
  ExpectEmptyStack();
  // The reload makes new instances, so the globals have to be fetched again; the old ones still
  // name the replaced tables.
  SetGlobalRef("a", a->GetScript());
  SetGlobalRef("b", b->GetScript());
  EXPECT_EQ(Lua("return a.hp .. ' ' .. b.hp .. ' ' .. a:Version() .. ' ' .. tostring(a.gameObject ~= nil)"),
            "5 7 2 true");
  // Old instance, then the saved copy (which already sees the new class) go.
  EXPECT_EQ(ScriptLog(), "Destroy:5 Destroy:5 Destroy:7 Destroy:7");
  Frame();
  EXPECT_EQ(ScriptLog(), "Destroy:5 Destroy:5 Destroy:7 Destroy:7 Create:5 Create:7");

  Lua("log = {}");
  // A script that no longer parses. The old instances and their saved copies have received
  // "Destroy" by the end of the reload, and both components are left without an instance.
  m_Dir.WriteFile("Src/Enemy.lua", "Enemy = {");
  testing::internal::CaptureStdout();
  ReloadScript("Enemy");
  std::string log = testing::internal::GetCapturedStdout();
  ExpectEmptyStack();
  EXPECT_NE(log.find("[CoreError] Failed to Reload Script [Enemy]"), std::string::npos) << log;
  EXPECT_EQ(a->GetScript(), InvalidScriptObj);
  EXPECT_EQ(Component(b, "Enemy")->GetScript(), InvalidScriptObj);
  EXPECT_EQ(ScriptLog(), "Destroy:5 Destroy:5 Destroy:7 Destroy:7");
}

TEST_F(QvScriptComponentTest, ReloadSkipsComponentsDestroyedWhileItRuns) {
  ASSERT_TRUE(DefineClass("Enemy", kEnemy));
  // With deferral on, the victim would merely be marked and would still be there when the reload
  // reached it.
  EnableDeferredDestroyObject(false);
  // Static because a lambda passed as a Lua C function cannot capture anything.
  static QvObject* s_pVictim = nullptr;
  QvObject* first = CreateObject("QvObject", "Enemy");
  s_pVictim = CreateObject("QvObject", "Enemy");
  SetGlobalRef("a", first->GetScript());
  SetGlobalRef("b", s_pVictim->GetScript());
  Lua("a.hp = 1 b.hp = 2");
  lua_pushcfunction(L, [](lua_State*) {
    // The pointer is cleared after the first kill, so another call finds nothing to destroy.
    if (s_pVictim) DestroyObject(s_pVictim);
    s_pVictim = nullptr;
    return 0;
  });
  lua_setglobal(L, "KillOther");
  // The first old instance's "Destroy" takes the second component away before its turn.
  Lua("function Enemy:Destroy() log[#log + 1] = 'Destroy:' .. self.hp if self.hp == 1 then KillOther() end end");
  ReloadScript("Enemy");
  ExpectEmptyStack();
  // In order: the first old instance, the victim destroyed from within that event, then the first
  // one's saved copy. A reload that went on to the victim would add more entries or touch a freed
  // component.
  EXPECT_EQ(ScriptLog(), "Destroy:1 Destroy:2 Destroy:1");
  EXPECT_NE(first->GetScript(), InvalidScriptObj);
  EnableDeferredDestroyObject(true);
}

TEST_F(QvScriptComponentTest, ReloadRelinksTheOtherInstancesIntoTheNewMainTable) {
  ASSERT_TRUE(DefineClass("Body", "Body = {}"));
  ASSERT_TRUE(DefineClass("Brain", "Brain = {}"));
  QvObject* owner = CreateObject("QvObject", "Body");
  ASSERT_TRUE(owner->AttachScriptComponent("Brain", 1));
  // Only Body is reloaded, which replaces the owner's main table. Brain keeps its instance, and
  // the link to it must be set again in the new table.
  ReloadScript("Body");
  SetGlobalRef("main", owner->GetScript());
  SetGlobalRef("brain", Component(owner, "Brain")->GetScript());
  EXPECT_EQ(Lua("return getmetatable(main) == Body and main.Brain == brain"), "true");
}

}  // namespace

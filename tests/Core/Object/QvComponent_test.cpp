/*
 * Exercises components attached to an owner object: how names and owners are checked on attaching,
 * the order in which a tick runs them, and how they go when removed or when the owner is
 * destroyed. Ticks and destructions of TestComp append to one shared trace, so comparing it checks
 * both what ran and in which order. Destruction is queued until DestroyPendingObjects unless a
 * test turns deferral off, which the tests of freeing in the middle of a call need. The last two
 * tests install a Lua engine and a script hook, which they take down themselves because both are
 * global.
 */
#include "Core/Object/QvComponent.h"

#include <gtest/gtest.h>

#include "Core/Script/QvScriptEngine.h"
#include "support/ObjectTestKit.h"

extern "C" {
#include <lua.h>
}

using namespace nsQV;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

class QvComponentTest : public ObjectTest {
 protected:
  // A TestComp named `name` with the given priority, attached to owner.
  static TestComp* Attach(QvObject* owner, const char* name, int priority) {
    auto* component = static_cast<TestComp*>(CreateComponent("TestComp"));
    component->SetName(name);
    // Set before attaching, since the ticked list is put in order at that moment and a later
    // change would leave the component at its old place.
    component->m_nPriority = priority;
    // A refused attach gives null, which passes through the cast, so callers can test the result.
    return static_cast<TestComp*>(owner->AddObjectComponent(component));
  }
  static QvObject* NewOwner(const char* name) {
    QvObject* owner = CreateObject("TestObject");
    owner->SetName(name);
    return owner;
  }
};

// Priorities 10, 5, 5 and 0 give b10, then a5 before c5 because it was attached first, then d0. A
// component is itself an owner: nested ticks inside d0's turn and ahead of d0's own entry, just as
// every component here precedes the owner's.
TEST_F(QvComponentTest, TicksByDescendingPriorityThenAttachOrderThenOwner) {
  QvObject* owner = NewOwner("owner");
  Attach(owner, "a5", 5);
  Attach(owner, "b10", 10);
  Attach(owner, "c5", 5);
  QvComponent* zero = Attach(owner, "d0", 0);
  Attach(zero, "nested", 1);
  Attach(owner, "silent", 99);
  // At 99 this one would lead the trace if removal left it in the ticked list.
  owner->RemoveObjectComponent("silent");
  owner->Tick();
  EXPECT_EQ(Trace(), (Strings{"tick:b10", "tick:a5", "tick:c5", "tick:nested", "tick:d0", "tick:owner"}));
}

TEST_F(QvComponentTest, NamesAreUniquePerOwner) {
  QvObject* owner = NewOwner("owner");
  QvObject* other = NewOwner("other");
  TestComp* first = Attach(owner, "Gun", 0);
  testing::internal::CaptureStdout();
  auto* second = static_cast<TestComp*>(CreateComponent("TestComp"));
  // Differs from the first name only in case, which still counts as the same name for this owner.
  second->SetName("gun");
  EXPECT_EQ(owner->AddObjectComponent(second), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CoreError] The same name [Gun] Component has exist!!!\n");
  // A component refused over its name is handed to destruction, so the caller must not go on using
  // it.
  EXPECT_TRUE(second->IsPendingDestroy());
  EXPECT_EQ(owner->FindComponent("GUN"), first);
  EXPECT_NE(Attach(other, "Gun", 0), nullptr);

  // This overload creates the component itself, and it is named after its class. The second call
  // therefore clashes on TestComp although its priority differs, while Gun and the first TestComp
  // remain, which makes two.
  EXPECT_NE(owner->AddObjectComponent("TestComp", 3), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(owner->AddObjectComponent("TestComp", 4), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CoreError] The same name [TestComp] Component has exist!!!\n");
  EXPECT_EQ(owner->GetComponents().Num(), 2u);
}

TEST_F(QvComponentTest, CreateComponentOfAnotherClassLeavesNothing) {
  const uint32_t live = GetLiveObjectCount();
  EXPECT_EQ(CreateComponent("TestObject"), nullptr);
  EXPECT_EQ(CreateComponent("Nothing"), nullptr);
  EXPECT_EQ(NewOwner("o")->AddObjectComponent("TestObject", 0), nullptr);
  // The one object more is the owner made on the line before. An object of a class that is not a
  // component must not be left behind by the failed call.
  EXPECT_EQ(GetLiveObjectCount(), live + 1);
  // Class names are found whatever their case. The new component has no owner yet and is already
  // marked as ignored by the collector.
  QvComponent* made = CreateComponent("testcomp");
  EXPECT_EQ(made->GetName(), TName("TestComp"));
  EXPECT_TRUE(made->CheckFlags(QVOF_IGNORE_GC));
  EXPECT_EQ(made->GetOwner(), nullptr);
}

TEST_F(QvComponentTest, UntickableComponentIsFoundButNotTicked) {
  QvObject* owner = NewOwner("owner");
  auto* component = static_cast<TestComp*>(CreateComponent("TestComp"));
  // Cleared before attaching, so that the component enters the list of components but not the
  // ticked one.
  component->m_bTickable = false;
  owner->AddObjectComponent(component);
  EXPECT_EQ(owner->FindComponent("TestComp"), component);
  owner->Tick();
  EXPECT_EQ(Trace(), (Strings{"tick:owner"}));
}

TEST_F(QvComponentTest, RemovalTakesComponentsOutAndAbsentNamesChangeNothing) {
  EnableDeferredDestroyObject(false);
  QvObject* owner = NewOwner("owner");
  Attach(owner, "low", 1);
  QvComponent* high = Attach(owner, "high", 2);
  high->m_nPriority = 0;  // waits for the next attach or removal
  // Takes nothing out, yet puts the ticked list in order again: high was first with 2, and with
  // its new 0 it now comes after low with 1.
  owner->RemoveObjectComponent("absent");
  EXPECT_EQ(owner->GetTickedComponents()[0]->GetName(), TName("low"));
  owner->RemoveObjectComponent("low");
  EXPECT_EQ(Trace(), (Strings{"destroy:low"}));
  EXPECT_EQ(owner->FindComponent("low"), nullptr);
  EXPECT_EQ(owner->GetComponents().Num(), 1u);
  EXPECT_EQ(owner->GetTickedComponents().Num(), 1u);
}

// Destruction goes depth first: a takes a.inner with it before its own entry is written, and only
// then does b follow.
TEST_F(QvComponentTest, OwnerDestroysItsComponentsFirst) {
  QvObject* owner = NewOwner("owner");
  QvComponent* a = Attach(owner, "a", 0);
  Attach(a, "a.inner", 0);
  Attach(owner, "b", 0);
  DestroyObject(owner);
  EXPECT_TRUE(Trace().empty());  // deferred
  DestroyPendingObjects();
  EXPECT_EQ(Trace(), (Strings{"destroy:a.inner", "destroy:a", "destroy:b"}));
  // A TestObject writes no entry when destroyed, so its counter has to show that the owner went
  // too.
  EXPECT_EQ(TestObject::s_nDestroyed, 1);
}

// With deferral off a component's destruction can destroy a sibling at once, and a new object
// can take the sibling's memory: the owner must not destroy the sibling a second time.
TEST_F(QvComponentTest, ComponentDestroyingASiblingAsItGoes) {
  EnableDeferredDestroyObject(false);
  // Static because the hook is a plain function pointer: a lambda converts to one only without
  // captures, and statics can be used without capturing.
  static QvComponent* s_pSibling;
  static QvComponent* s_pFresh;
  for (bool wholeOwner : {true, false}) {
    Trace().clear();
    QvObject* owner = NewOwner("owner");
    Attach(owner, "first", 0)->m_pfnOnDestroy = [](TestComp*) {
      DestroyObject(s_pSibling);
      // Made right after the sibling is freed, so it may get the same address. An owner still
      // holding the old pointer would then destroy this new object, and the name check below would
      // read freed memory.
      s_pFresh = CreateComponent("TestComp");
      s_pFresh->SetName("fresh");
    };
    s_pSibling = Attach(owner, "second", 0);
    if (wholeOwner) {
      DestroyObject(owner);
    } else {
      // Renaming after the attach gets past the check for equal names, which is made when a
      // component is added.
      s_pSibling->SetName("first");  // two of one name: removal takes both
      owner->RemoveObjectComponent("first");
      EXPECT_EQ(owner->GetComponents().Num(), 0u);
    }
    // The hook runs before the component writes its own destroy entry, so the sibling's entry
    // comes first. In the second round the sibling has been renamed, hence destroy:first twice.
    EXPECT_EQ(Trace(), (Strings{"destroy:" + std::string(wholeOwner ? "second" : "first"), "destroy:first"}));
    EXPECT_EQ(s_pFresh->GetName(), TName("fresh"));
    DestroyObject(s_pFresh);
  }
}

// With deferral off a removed component's destruction can destroy its owner at once; the
// removal must stop there.
TEST_F(QvComponentTest, RemovalStopsAtAnOwnerItsComponentDestroyed) {
  EnableDeferredDestroyObject(false);
  for (bool all : {true, false}) {
    Trace().clear();
    // Reset in each round, because the hook writes the counter into the trace and both rounds
    // expect owner gone:1.
    TestObject::s_nDestroyed = 0;
    QvObject* owner = NewOwner("owner");
    // Runs while the owner is still busy with the removal. Destroying the owner takes bystander
    // along, but avenger is already being destroyed and must not be destroyed again, so it shows
    // up once, after its hook returns.
    Attach(owner, "avenger", 0)->m_pfnOnDestroy = [](TestComp*) {
      DestroyObject(FindObject("owner"));
      Trace().push_back("owner gone:" + std::to_string(TestObject::s_nDestroyed));
    };
    Attach(owner, "bystander", 0);
    // The hook looks the owner up by name, which finds registered objects only.
    RegisteObject(owner);
    if (all) {
      owner->RemoveAllComponent();
    } else {
      owner->RemoveObjectComponent("avenger");
    }
    EXPECT_EQ(TestObject::s_nDestroyed, 1);
    EXPECT_EQ(Trace(), (Strings{"destroy:bystander", "owner gone:1", "destroy:avenger"}));
  }
}

TEST_F(QvComponentTest, OwnerTakesEvenUnlistedComponentsWithIt) {
  EnableDeferredDestroyObject(false);
  QvObject* owner = NewOwner("owner");
  QvComponent* held = CreateComponent("TestComp");  // registered, as a component property does
  // SetOwner alone links the component without entering it in the list that GetComponents gives.
  // FindComponent still finds it, and the owner's destruction must reach it too, or it would
  // outlive its owner.
  ASSERT_TRUE(held->SetOwner(owner, 0));
  EXPECT_EQ(owner->GetComponents().Num(), 0u);
  EXPECT_EQ(owner->FindComponent("TestComp"), held);
  DestroyObject(owner);
  EXPECT_EQ(Trace(), (Strings{"destroy:TestComp"}));
}

TEST_F(QvComponentTest, ComponentDestroyedDirectlyLeavesItsOwner) {
  TestObject::s_nDestroyed = 0;
  QvObject* owner = NewOwner("owner");
  QvComponent* gun = Attach(owner, "gun", 0);
  Attach(owner, "hat", 0);
  DestroyObject(gun);  // queued while still attached
  DestroyPendingObjects();
  // Once the queue has been worked off, gun must be gone from the lookup, the component list and
  // the ticked list; the tick that follows would otherwise run a freed component.
  EXPECT_EQ(owner->FindComponent("gun"), nullptr);
  EXPECT_EQ(owner->GetComponents().Num(), 1u);
  owner->Tick();
  EXPECT_EQ(Trace(), (Strings{"destroy:gun", "tick:hat", "tick:owner"}));
  QvComponent* queued = owner->FindComponent("hat");
  DestroyObject(queued);
  EnableDeferredDestroyObject(false);
  DestroyObject(owner);  // its queued component goes with it at once
  // hat was queued before its owner took it along, so the queue must have dropped it by now; a
  // leftover entry would point to freed memory.
  DestroyPendingObjects();
  EXPECT_EQ(Trace().back(), "destroy:hat");
}

TEST_F(QvComponentTest, RenamedComponentLeavesNoStaleEntry) {
  EnableDeferredDestroyObject(false);
  QvObject* owner = NewOwner("owner");
  QvComponent* gun = Attach(owner, "gun", 0);
  // The owner knew the component as gun. Its destruction must clear that old entry as well, or the
  // lookup would give a freed component and the name would stay taken.
  gun->SetName("rifle");
  DestroyObject(gun);
  EXPECT_EQ(owner->FindComponent("gun"), nullptr);
  EXPECT_NE(Attach(owner, "gun", 0), nullptr);
}

TEST_F(QvComponentTest, SetOwnerRefusesASecondOwner) {
  QvObject* owner = NewOwner("owner");
  QvObject* thief = NewOwner("thief");
  QvComponent* gun = Attach(owner, "gun", 0);
  EXPECT_FALSE(gun->SetOwner(thief, 0));
  EXPECT_EQ(thief->FindComponent("gun"), nullptr);
  // Unlike a clash of names, this refusal does not destroy the component: it belongs to another
  // owner, which goes on using it.
  EXPECT_EQ(thief->AddObjectComponent(gun), nullptr);
  EXPECT_EQ(gun->GetOwner(), owner);
  EXPECT_FALSE(gun->IsPendingDestroy());
}

TEST_F(QvComponentTest, AttachmentsThatWouldTickThemselvesAreRefused) {
  QvObject* owner = NewOwner("owner");
  TestComp* outer = Attach(owner, "outer", 0);
  TestComp* inner = Attach(outer, "inner", 0);
  auto* loose = static_cast<TestComp*>(CreateComponent("TestComp"));
  testing::internal::CaptureStdout();
  // The shortest cycle, a component as its own owner. Both ways of attaching refuse it and log the
  // same line, and loose stays alive and without an owner.
  EXPECT_EQ(loose->AddObjectComponent(loose), nullptr);
  EXPECT_FALSE(loose->SetOwner(loose, 0));
  auto* top = static_cast<TestComp*>(CreateComponent("TestComp"));
  top->SetName("top");
  EXPECT_EQ(Attach(top, "middle", 0)->AddObjectComponent(top), nullptr);  // top would own itself below
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CoreError] Cann't attach component [TestComp] to [TestComp]: it would tick itself\n"
            "[CoreError] Cann't attach component [TestComp] to [TestComp]: it would tick itself\n"
            "[CoreError] Cann't attach component [top] to [middle]: it would tick itself\n");
  EXPECT_EQ(loose->GetOwner(), nullptr);
  EXPECT_FALSE(loose->IsPendingDestroy());
  EXPECT_FALSE(top->IsPendingDestroy());
  Trace().clear();
  top->Tick();
  owner->Tick();
  // top has middle below it and nothing above, so its tick ends after two entries. The chain of
  // outer and inner is untouched by the refusals, and loose, which nobody owns, does not tick.
  EXPECT_EQ(Trace(), (Strings{"tick:middle", "tick:top", "tick:inner", "tick:outer", "tick:owner"}));
  EXPECT_EQ(inner->GetOwner(), outer);
}

TEST_F(QvComponentTest, TickSurvivesChangesMadeDuringIt) {
  EnableDeferredDestroyObject(false);
  QvObject* owner = NewOwner("owner");
  TestComp* first = Attach(owner, "first", 3);
  Attach(owner, "victim", 2);
  Attach(owner, "self", 1);
  first->m_pfnOnTick = [](TestComp* self) {
    QvObject* o = self->GetOwner();
    // victim is next in line at 2 and is freed here while the owner is still walking its
    // components, so the walk must pass over it.
    o->RemoveObjectComponent("victim");
    // Attached during the tick, late first runs in the next one, although its priority 0 would
    // still have had its turn after self.
    Attach(o, "late", 0);
  };
  static_cast<TestComp*>(owner->FindComponent("self"))->m_pfnOnTick = [](TestComp* self) {
    EnableDeferredDestroyObject(true);  // as scripts do: their own removal waits for the frame's end
    self->GetOwner()->RemoveObjectComponent("self");
  };
  owner->Tick();
  // A tick entry is written before the hook runs, so tick:first precedes the destruction that its
  // hook causes.
  EXPECT_EQ(Trace(), (Strings{"tick:first", "destroy:victim", "tick:self", "tick:owner"}));
  DestroyPendingObjects();
  Trace().clear();
  owner->Tick();
  // The hook of first runs again here: victim is absent, and another late is refused over its
  // name. Deferral has been on since self's tick, so the refused one is only queued and leaves no
  // destroy entry.
  EXPECT_EQ(Trace(), (Strings{"tick:first", "tick:late", "tick:owner"}));
}

// With deferral off a tick can free the component being ticked or the owner walking its list;
// neither may be touched again.
TEST_F(QvComponentTest, TickStopsAtWhatItsOwnTickDestroyed) {
  EnableDeferredDestroyObject(false);
  QvObject* owner = NewOwner("owner");
  Attach(owner, "suicide", 3)->m_pfnOnTick = [](TestComp* self) { DestroyObject(self); };
  // The owner's destruction takes killer and after with it. No tick:after or tick:owner may
  // follow, as both objects are freed by then.
  Attach(owner, "killer", 2)->m_pfnOnTick = [](TestComp* self) { DestroyObject(self->GetOwner()); };
  Attach(owner, "after", 1);
  owner->Tick();
  EXPECT_EQ(Trace(), (Strings{"tick:suicide", "destroy:suicide", "tick:killer", "destroy:killer", "destroy:after"}));

  Trace().clear();
  QvObject* host = NewOwner("host");
  QvComponent* middle = Attach(host, "middle", 0);
  // Destroys the host two levels up, so both the tick of middle and that of host must stop when
  // the hook returns.
  Attach(middle, "inner", 0)->m_pfnOnTick = [](TestComp* self) {
    DestroyObject(static_cast<QvComponent*>(self->GetOwner())->GetOwner());
  };
  host->Tick();
  EXPECT_EQ(Trace(), (Strings{"tick:inner", "destroy:inner", "destroy:middle"}));
}

TEST_F(QvComponentTest, BoundTickFunctionRunsLastWithTheObject) {
  QvIScriptEngine* engine = QvIScriptEngine::CreateScriptEngine();
  ASSERT_TRUE(engine->Init());
  lua_State* L = engine->Runtime();
  // The component's own tick leaves its trace in the script's log, so the order shows there.
  ASSERT_EQ(engine->do_string("calls = 0 function OnThink(o) calls = calls + 1 end"), 0);
  QvClass* scripted = QvClass::CreateClassObject("Scripted", "TestObject");
  scripted->BindScriptFunction(SFF_TICK, "OnThink");
  QvObject* object = scripted->ConstructObject();
  object->SetName("obj");
  // Static so that the captureless hook below can call it. CreateScriptEngine gives the engine
  // already running, whose state holds the counter; the pop keeps the Lua stack balanced, which
  // the check after the tick relies on.
  static auto calls = [] {
    lua_State* state = QvIScriptEngine::CreateScriptEngine()->Runtime();
    lua_getglobal(state, "calls");
    const lua_Integer n = lua_tointeger(state, -1);
    lua_pop(state, 1);
    return std::to_string(n);
  };
  // Logs the count as seen during the component's tick: 0 shows that OnThink has not run yet, and
  // the 1 read after the tick shows that it then ran once.
  static_cast<TestComp*>(Attach(object, "c", 0))->m_pfnOnTick = [](TestComp*) { Trace().push_back("calls:" + calls()); };
  object->Tick();
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(calls(), "1");
  QvClass::CreateClassObject("Child", "Scripted")->ConstructObject()->Tick();  // the class's own slot only
  EXPECT_EQ(calls(), "1");
  // The last entry has no name because the object of class Child was never given one.
  EXPECT_EQ(Trace(), (Strings{"tick:c", "calls:0", "tick:obj", "tick:"}));
  QvIScriptEngine::DestroyScriptEngine();
}

TEST_F(QvComponentTest, ScriptComponentStartsOnceAndFailuresLeaveNothing) {
  QvClass::CreateClassObject("QvScriptComponent", "QvComponent");
  EXPECT_FALSE(NewOwner("o")->AttachScriptComponent("Brain", 5));  // no script engine
  static int instances = 0;
  // Stands in for the script side: it returns a new instance number, or InvalidScriptObj for a
  // class it does not know. Naming the component after the script class is what lets FindComponent
  // find Brain later.
  g_ScriptHooks.InitScript = [](QvComponent* component, const char* scriptClass) {
    if (std::string(scriptClass) == "Missing") return InvalidScriptObj;
    component->SetName(scriptClass);
    return ++instances;
  };
  QvObject* owner = NewOwner("owner");
  // Clears whatever is still queued, so that the live count taken next changes only through the
  // calls below.
  DestroyPendingObjects();
  const uint32_t live = GetLiveObjectCount();
  EXPECT_TRUE(owner->AttachScriptComponent("Brain", 5));
  EXPECT_EQ(owner->GetScript(), 1);
  QvComponent* brain = owner->FindComponent("Brain");
  ASSERT_NE(brain, nullptr);
  EXPECT_EQ(brain->Priority(), 5);
  testing::internal::CaptureStdout();
  // Attaching the same script class again succeeds without a second component or a logged name
  // clash; only the priority moves, from 5 to 7.
  EXPECT_TRUE(owner->AttachScriptComponent("Brain", 7));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(owner->FindComponent("Brain"), brain);
  EXPECT_FALSE(brain->IsPendingDestroy());
  EXPECT_EQ(brain->Priority(), 7);
  EXPECT_EQ(owner->GetScript(), 1);  // the first instance stays the main table

  EXPECT_FALSE(owner->AttachScriptComponent("Missing", 1));
  DestroyPendingObjects();
  // Only Brain was added to the count: the component made for Missing is gone once the queue is
  // worked off.
  EXPECT_EQ(GetLiveObjectCount(), live + 1);
  EXPECT_NE(CreateObject("TestObject", "Brain")->FindComponent("Brain"), nullptr);
  // A script that fails to start does not fail the creation of the object itself.
  EXPECT_NE(CreateObject("TestObject", "Missing"), nullptr);
  // The hook is global and would otherwise stay in place for later tests.
  g_ScriptHooks.InitScript = nullptr;
}

}  // namespace

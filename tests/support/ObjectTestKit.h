// Stand-ins for the typed property descriptors and the collector, and a fixture that brings the
// object model up without scripts, for tests of classes, objects and components.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvHooks.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvValueProperty.h"

namespace qvtest {

using namespace nsQV;

// Everything the test classes do, in order ("tick:a", "destroy:a", ...).
std::vector<std::string>& Trace();

// An int property: Dim ints in one block, each starting at the default, counting its
// comparisons. It derives from the engine's int descriptor, so it reads as one.
class TestIntProperty : public QvIntProperty {
  QV_CLASS(TestIntProperty, QvIntProperty)
  TestIntProperty() { m_nSize = sizeof(int); }

  void* CreatePropertyValue(QvObject* owner) override;
  void DestroyPropertyValue(QvObject* owner, void* value) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  bool CompareValue(const void* a, const void* b) override;
  void* GetValue(void* value, uint32_t index) override;
  void SetValue(QvObject* owner, void* value, const void* source, uint32_t index) override;

  static int s_nCompares;
};

// An object reference counted through the collector.
class TestObjectProperty : public QvObjectProperty {
  QV_CLASS(TestObjectProperty, QvObjectProperty)

  void* CreatePropertyValue(QvObject* owner) override;
  void DestroyPropertyValue(QvObject* owner, void* value) override;
  void CloneValue(QvObject* newOwner, void* destination, const void* source) override;
  bool CompareValue(const void* a, const void* b) override;
  void* GetValue(void* value, uint32_t index) override;
  void SetValue(QvObject* owner, void* value, const void* source, uint32_t index) override;
};

// A component made for and attached to each owner, destroyed with its value.
class TestComponentProperty : public QvComponentProperty {
  QV_CLASS(TestComponentProperty, QvComponentProperty)

  void* CreatePropertyValue(QvObject* owner) override;
  void DestroyPropertyValue(QvObject* owner, void* value) override;
};

// A native class holding a component through a native component property.
class ArmedObject : public QvObject {
  QV_CLASS(ArmedObject, QvObject)
  QvComponent* m_pGun = nullptr;
};

// A plain object with native members, counting its destructions and tracing its ticks.
class TestObject : public QvObject {
  QV_CLASS(TestObject, QvObject)
  ~TestObject() override;
  void CustomTick() override;

  int m_nValue = 0;
  int m_aValues[3] = {};
  QvObject* m_pRef = nullptr;
  static int s_nDestroyed;
  static int s_nDestroyedWhileHeld;  // destroyed with references to it still counted
};

class TestComp : public QvComponent {
  QV_CLASS(TestComp, QvComponent)
  ~TestComp() override;
  void CustomTick() override;

  void OnDestroy() override;

  // Run during this component's tick, once.
  void (*m_pfnOnTick)(TestComp* self) = nullptr;
  // Run as its destruction starts.
  void (*m_pfnOnDestroy)(TestComp* self) = nullptr;
};

// A component class of its own name, so one owner can hold several kinds.
class OtherComp : public QvComponent {
  QV_CLASS(OtherComp, QvComponent)
};

// The collector as far as the object model sees it: one count per slot.
void InstallTestCollector();
int32_t RefCountOf(const QvObject* object);

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace qvtest

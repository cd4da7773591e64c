/*
 * Checks how value-type property descriptors default, compare, clone and serialise raw values, and
 * how the by-name accessors reach those values inside an object. The fixture gives each test its
 * own script class on top of a native one, so an object carries native members next to dynamic
 * cells. A test that needs dynamic cells adds the properties first and constructs the object
 * afterwards. Other checks hand a descriptor plain local memory instead of an object. The
 * migration tests set a descriptor's dimension and serialise count by hand to read streams written
 * for another layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/PropertyFixture.h"

using namespace nsQV;
using namespace proptest;

namespace proptest {

// One native member of each value type, and Dim 4 arrays.
class TProbe : public QvObject {
  QV_CLASS(TProbe, QvObject)
  unsigned char m_Byte = 0;
  int m_Int = 0;
  unsigned int m_UInt = 0;
  unsigned long long m_U64 = 0;
  bool m_Bool = false;
  float m_Float = 0;
  Vec3 m_Vec = Vec3(0, 0, 0);
  TName m_Name;
  float m_Floats[4] = {};
  int m_Ints[4] = {};
};

QV_IMPLEMENT_CLASS(TProbe)
void TProbe::RegisteProperties() {
  QvClass* c = StaticGetNativeClass();
  // The offset ties the descriptor to the member's bytes, so the type string must agree with the
  // member's C++ type. The number after it is the element count: 1 here, 4 for the two arrays.
  c->AddNativeProperty("Byte", "byte", QV_OFFSET(TProbe, m_Byte), 1, "Base");
  c->AddNativeProperty("Int", "int", QV_OFFSET(TProbe, m_Int), 1, "Base");
  c->AddNativeProperty("UInt", "uint", QV_OFFSET(TProbe, m_UInt), 1, "Base");
  c->AddNativeProperty("U64", "int64", QV_OFFSET(TProbe, m_U64), 1, "Base");
  c->AddNativeProperty("Bool", "bool", QV_OFFSET(TProbe, m_Bool), 1, "Base");
  c->AddNativeProperty("Float", "float", QV_OFFSET(TProbe, m_Float), 1, "Base");
  c->AddNativeProperty("Vec", "vec3", QV_OFFSET(TProbe, m_Vec), 1, "Base");
  c->AddNativeProperty("NameValue", "name", QV_OFFSET(TProbe, m_Name), 1, "Base");
  c->AddNativeProperty("Floats", "float", QV_OFFSET(TProbe, m_Floats), 4, "Base");
  c->AddNativeProperty("Ints", "int", QV_OFFSET(TProbe, m_Ints), 4, "Base");
}

}  // namespace proptest

namespace {

class ValuePropertyTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    // SetUp runs before each test, but the native class lives as long as the process. Without this
    // flag a second test in the same process would add the ten properties again.
    static bool registered = false;
    if (!registered) {
      TProbe::RegisteProperties();
      // Comes after registration so that the version is taken with the full property list in
      // place.
      TProbe::StaticGetNativeClass()->RefreshVersion();
      registered = true;
    }
    // One class per test, so the tests also pass when run in one process.
    m_pScript = QvClass::CreateClassObject(::testing::UnitTest::GetInstance()->current_test_info()->name(), "TProbe");
  }
  // Derives from TProbe, so its objects answer both to native names such as "Floats" and to the
  // properties a test adds.
  QvClass* m_pScript = nullptr;
};

// One row for CheckType. The two values must differ, and other must not be the zero value, or the
// checks could pass on a read or clone that did nothing.
template <typename T>
struct TypeCase {
  const char* type;
  const char* descriptorClass;
  T value;
  T other;
};

// Takes one type through its whole life: default, get, set, compare, clone, write, read back. A
// failed ASSERT leaves only this helper, so the caller still goes on to the next type, and the
// trace names the type that failed.
template <typename T>
void CheckType(QvClass* cls, const TypeCase<T>& c, uint32_t size, const std::vector<uint8_t>& wire) {
  SCOPED_TRACE(c.type);
  // A name per type, such as "p_byte", keeps the properties apart, as the caller adds all of them
  // to one class.
  const std::string name = std::string("p_") + c.type;
  QvProperty* prop = cls->AddProperty(name.c_str(), c.type, 1, "Base");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->GetNativeClassName(), TName(c.descriptorClass));
  EXPECT_EQ(prop->m_nSize, size);
  EXPECT_EQ(prop->GetPropFlags(), 7u);
  EXPECT_TRUE(prop->CheckFlags(QVOF_IGNORE_GC));
  EXPECT_EQ(prop->m_Group, TName("Base"));

  QvObject* object = cls->ConstructObject();
  // Starts from a value that is not zero, so the comparison below fails if the getter leaves read
  // untouched.
  T read = c.other;
  ASSERT_TRUE(InternalGetPropValue(object, TName(name.c_str()), read, 0));
  T zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  // A name gets its empty value by assignment instead of relying on cleared bytes being a valid
  // empty name.
  if constexpr (std::is_same_v<T, TName>) zero = TName("");
  EXPECT_TRUE(prop->CompareValue(&read, &zero));  // the default starts at the zero value

  // The cast is unchecked: T has to be the value type behind c.type, which is why "function" is
  // tested with TName.
  auto* typed = static_cast<TValueProperty<T>*>(prop);
  typed->SetDefaultValue(c.value);
  // Built after the default changed, so it must start at c.value, while the first object was built
  // under the zero default.
  QvObject* second = cls->ConstructObject();
  ASSERT_TRUE(InternalGetPropValue(second, TName(name.c_str()), read, 0));
  EXPECT_TRUE(prop->CompareValue(&read, &c.value));

  EXPECT_TRUE(InternalSetPropValue(object, TName(name.c_str()), c.other, 0));
  ASSERT_TRUE(InternalGetPropValue(object, TName(name.c_str()), read, 0));
  EXPECT_TRUE(prop->CompareValue(&read, &c.other));
  EXPECT_FALSE(prop->CompareValue(&c.value, &c.other));

  T clone = c.value;
  prop->CloneValue(object, &clone, &c.other);
  EXPECT_TRUE(prop->CompareValue(&clone, &c.other));
  // The first object now holds c.other and the second still holds c.value, so object equality has
  // to take dynamic values into account.
  EXPECT_FALSE(*object == *second);

  QvDataBuffer buffer;
  QvBinWriter writer(&buffer);
  void** cell = object->GetDynamicCell(uint32_t(prop->m_nOffset));
  // With false the descriptor is given the object's cell. The calls that pass true hand over the
  // address of the values themselves.
  prop->SerializePropertyValue(writer, cell, false, object);
  const uint8_t* bytes = writer.GetWritedData();
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + writer.GetWritedDataSize()), wire);
  QvBinReader reader(&buffer);
  // The second object held c.value until now, so finding c.other in it afterwards proves the bytes
  // were read. The reader must also stop exactly at the end of the wire data.
  prop->SerializePropertyValue(reader, second->GetDynamicCell(uint32_t(prop->m_nOffset)), false, second);
  EXPECT_EQ(reader.GetCurPos(), wire.size());
  EXPECT_FALSE(reader.IsFailed());
  ASSERT_TRUE(InternalGetPropValue(second, TName(name.c_str()), read, 0));
  EXPECT_TRUE(prop->CompareValue(&read, &c.other));
}

TEST_F(ValuePropertyTest, EveryValueTypeDefaultsGetsSetsComparesClonesAndTravels) {
  CheckType<unsigned char>(m_pScript, {"byte", "QvByteProperty", 7, 200}, 1, {200});
  // The low byte travels first: 0x01020304 is written as 4, 3, 2, 1.
  CheckType<int>(m_pScript, {"int", "QvIntProperty", -5, 0x01020304}, 4, {4, 3, 2, 1});
  CheckType<unsigned int>(m_pScript, {"uint", "QvUIntProperty", 9, 0xFFFFFFFE}, 4, {0xFE, 0xFF, 0xFF, 0xFF});
  // The top bit is set, so the value lies beyond the signed 64-bit range and shows that "int64"
  // carries unsigned values.
  CheckType<unsigned long long>(m_pScript, {"int64", "QvUInt64Property", 1, 0x8000000000000001ull}, 8,
                                {1, 0, 0, 0, 0, 0, 0, 0x80});
  CheckType<bool>(m_pScript, {"bool", "QvBoolProperty", false, true}, 1, {1});
  CheckType<float>(m_pScript, {"float", "QvFloatProperty", 1.5f, -2.0f}, 4, {0, 0, 0, 0xC0});
  // Three floats in order; 1.0f is 0x3F800000, hence 0, 0, 0x80, 0x3F in the middle.
  CheckType<Vec3>(m_pScript, {"vec3", "QvVec3Property", Vec3(1, 2, 3), Vec3(0, 1, 0)}, 12,
                  {0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0});
  // Size 4 is what the name takes in memory. On the wire it is a four-byte length followed by the
  // characters with no terminator, so "Ab" takes six bytes.
  CheckType<TName>(m_pScript, {"name", "QvNameProperty", TName("Fred"), TName("Ab")}, 4, {2, 0, 0, 0, 'A', 'b'});
  CheckType<TName>(m_pScript, {"function", "QvFunctionProperty", TName("OnHit"), TName("Go")}, 4,
                   {2, 0, 0, 0, 'G', 'o'});
  // "int64" and "QvUInt64" name the same unsigned class.
  EXPECT_EQ(QvClass::GetPropertyTypeClassName("int64"), QvClass::GetPropertyTypeClassName("QvUInt64"));
}

TEST_F(ValuePropertyTest, ArrayValuesStartAtTheDefaultAndTakeWhatFits) {
  auto* prop = static_cast<QvIntProperty*>(m_pScript->AddProperty("arr", "int", 3, "Base"));
  prop->SetDefaultValue(7);
  auto* block = static_cast<int*>(prop->CreatePropertyValue(nullptr));
  EXPECT_EQ(std::vector<int>(block, block + 3), (std::vector<int>{7, 7, 7}));
  const int five[5] = {1, 2, 3, 4, 5};
  const int two[2] = {8, 9};
  // Two values into three elements: the first two are replaced and the last keeps the default 7.
  prop->SetValues(nullptr, block, two, 2);
  EXPECT_EQ(std::vector<int>(block, block + 3), (std::vector<int>{8, 9, 7}));
  // The count is cut to the dimension, so 4 and 5 are dropped instead of being written past the
  // block.
  prop->SetValues(nullptr, block, five, 5);
  EXPECT_EQ(std::vector<int>(block, block + 3), (std::vector<int>{1, 2, 3}));
  // A null source or a zero count leaves the block as it was.
  prop->SetValues(nullptr, block, nullptr, 5);
  prop->SetValues(nullptr, block, two, 0);
  EXPECT_EQ(std::vector<int>(block, block + 3), (std::vector<int>{1, 2, 3}));
  // Valid indices for this array are 0 to 2, so 3 yields null.
  EXPECT_EQ(prop->GetValue(block, 3), nullptr);
  prop->DestroyPropertyValue(nullptr, block);

  // Dim 0 is an empty block that transfers nothing.
  auto* empty = m_pScript->AddProperty("none", "int", 0, "Base");
  EXPECT_EQ(empty->CreatePropertyValue(nullptr), nullptr);
  EXPECT_TRUE(Write([&](QvSerializer& w) { empty->SerializePropertyValue(w, nullptr, true, nullptr); }).empty());
}

TEST_F(ValuePropertyTest, IndexRulesOfNativeAndDynamicValues) {
  auto* single = m_pScript->AddProperty("one", "int", 1, "Base");
  int v = 3;
  // With a dimension of 1 the index is ignored: 9 still reaches the only element, for reading and
  // for writing.
  EXPECT_EQ(single->GetValue(&v, 9), &v);
  const int nine = 9;
  single->SetValue(nullptr, &v, &nine, 9);
  EXPECT_EQ(v, 9);

  m_pScript->AddProperty("dynFloats", "float", 4, "Base");
  auto* probe = static_cast<TProbe*>(m_pScript->ConstructObject());
  EXPECT_TRUE(InternalSetPropValue(probe, "Floats", 2.5f, 4));  // native: element 0
  EXPECT_EQ(probe->m_Floats[0], 2.5f);
  EXPECT_TRUE(InternalSetPropValue(probe, "Floats", 4.5f, 3));
  EXPECT_EQ(probe->m_Floats[3], 4.5f);
  float out = 0;
  // An index past the end of a native array falls back to element 0 for reads as well, so 7
  // returns the 2.5 written through index 4.
  EXPECT_TRUE(InternalGetPropValue(probe, "Floats", out, 7));
  EXPECT_EQ(out, 2.5f);

  EXPECT_TRUE(InternalSetPropValue(probe, "dynFloats", 1.0f, 4));  // dynamic: nothing, still true
  EXPECT_TRUE(InternalSetPropValue(probe, "dynFloats", 6.0f, 2));
  // A marker value that shows the failed read below leaves the output alone.
  out = -1;
  EXPECT_FALSE(InternalGetPropValue(probe, "dynFloats", out, 4));
  EXPECT_EQ(out, -1);
  EXPECT_TRUE(InternalGetPropValue(probe, "dynFloats", out, 2));
  EXPECT_EQ(out, 6.0f);
  // Dynamic members are counted in the order they were added: "one" is 0 and "dynFloats" is 1, so
  // 2 has no member.
  const auto* values = static_cast<const float*>(GetDynamicMemberAddr(probe, 1));
  EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0, 0, 6, 0}));
  EXPECT_EQ(GetDynamicMemberAddr(probe, 2), nullptr);
  // Twelve bytes into the int array is element 3. An offset beyond the object's size gives null.
  EXPECT_EQ(GetNativeMemberAddr(probe, QV_OFFSET(TProbe, m_Ints) + 12), reinterpret_cast<char*>(probe->m_Ints) + 12);
  EXPECT_EQ(GetNativeMemberAddr(probe, sizeof(TProbe) + 64), nullptr);

  EXPECT_FALSE(InternalSetPropValue(nullptr, "Int", 1, 0));
  EXPECT_FALSE(InternalSetPropValue(probe, "missing", 1, 0));
}

TEST_F(ValuePropertyTest, BoolKeepsTheLowBitAndFloatsUseIeeeEquality) {
  auto* probe = static_cast<TProbe*>(TProbe::StaticGetNativeClass()->ConstructObject());
  QvProperty* boolProp = TProbe::StaticGetNativeClass()->FindNativeProperty("Bool");
  const unsigned char two = 2, three = 3;
  bool stored;
  // The source is a raw byte, not a bool: 2 is binary 10 and stores false, 3 is binary 11 and
  // stores true.
  boolProp->SetValue(nullptr, &stored, &two, 0);
  EXPECT_FALSE(stored);
  boolProp->SetValue(nullptr, &stored, &three, 0);
  EXPECT_TRUE(stored);
  EXPECT_TRUE(boolProp->CompareValue(&three, &stored));

  QvProperty* vec = TProbe::StaticGetNativeClass()->FindNativeProperty("Vec");
  // Negative zero equals zero although the bits differ, and NaN differs from itself even at the
  // same address. Neither a byte comparison nor a same-pointer shortcut would satisfy both checks.
  const Vec3 a(0, -0.0f, 0), b(0, 0, 0), nan(0, std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_TRUE(vec->CompareValue(&a, &b));
  EXPECT_FALSE(vec->CompareValue(&nan, &nan));
  QvProperty* flt = TProbe::StaticGetNativeClass()->FindNativeProperty("Float");
  const float nanf = std::nanf("");
  EXPECT_FALSE(flt->CompareValue(&nanf, &nanf));
  probe->m_Vec = Vec3(1, 2, 3);
  Vec3 out(0, 0, 0);
  EXPECT_TRUE(InternalGetPropValue(probe, "Vec", out, 0));
  EXPECT_EQ(out, Vec3(1, 2, 3));
}

TEST_F(ValuePropertyTest, AccessorsRefuseADescriptorOfAnotherType) {
  m_pScript->AddProperty("small", "int", 1, "Base");
  m_pScript->AddProperty("label", "name", 1, "Base");
  m_pScript->AddProperty("ref", "Object", 1, "Base");
  QvObject* object = m_pScript->ConstructObject();
  unsigned long long wide = 0;
  bool flag = false;
  TName name;
  Vec3 vec(0, 0, 0);
  int number = 0;
  // An eight-byte value against a four-byte int: the accessor must refuse by type, since a copy of
  // the wider size would run past the element.
  EXPECT_FALSE(InternalGetPropValue(object, "small", wide, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "small", wide, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "small", flag, 0));
  EXPECT_FALSE(InternalGetPropValue(object, "small", name, 0));
  EXPECT_FALSE(InternalGetPropValue(object, "Bool", vec, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "Bool", vec, 0));
  EXPECT_FALSE(InternalGetPropValue(object, "ref", wide, 0));
  // Types of one width do not mix either: an int is not a name, nor a float.
  unsigned int unsignedNumber = 5;
  float real = 2.5f;
  EXPECT_FALSE(InternalSetPropValue(object, "small", unsignedNumber, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "label", number, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "Float", number, 0));
  EXPECT_FALSE(InternalGetPropValue(object, "Float", number, 0));
  EXPECT_FALSE(InternalSetPropValue(object, "small", real, 0));
  // The literal is an int, which matches the descriptor, so the same property that refused the
  // other types accepts it.
  EXPECT_TRUE(InternalSetPropValue(object, "small", 5, 0));
  EXPECT_TRUE(InternalGetPropValue(object, "small", number, 0));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(InternalGetPropValue(object, "label", name, 0));
  EXPECT_EQ(name, TName());
}

// Reads bytes written for one layout through a descriptor of another.
class MigrationValueTest : public ValuePropertyTest {
 protected:
  // Builds the stream form of an int array: four bytes for each element, one after another, with
  // no count in front.
  static std::vector<uint8_t> Ints(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) {
      auto part = U32(uint32_t(v));
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  }
};

TEST_F(MigrationValueTest, StoredElementsThatStillFitAreReadAndTheRestSkipped) {
  auto* prop = static_cast<QvIntProperty*>(m_pScript->AddProperty("old", "int", 5, "Base"));
  prop->SetDefaultValue(-1);
  int target[5] = {-1, -1, -1, -1, -1};
  // Stored with Dim 5, read into a current Dim 3 (SC 3): three read, 8 bytes skipped.
  prop->m_nSerializeCount = 3;
  QvBinReader reader(Stream(Cat({Ints({1, 2, 3, 4, 5}), Ints({42})})));
  prop->SerializePropertyValue(reader, target, true, nullptr);
  EXPECT_EQ(reader.GetCurPos(), 20u);
  EXPECT_EQ(std::vector<int>(target, target + 5), (std::vector<int>{1, 2, 3, -1, -1}));

  // Stored with Dim 2 into a current Dim 4 (SC 2): elements 2 and 3 keep their defaults.
  prop->m_nDim = 2;
  prop->m_nSerializeCount = 2;
  int four[4] = {-1, -1, -1, -1};
  QvBinReader second(Stream(Ints({8, 9})));
  prop->SerializePropertyValue(second, four, true, nullptr);
  EXPECT_EQ(std::vector<int>(four, four + 4), (std::vector<int>{8, 9, -1, -1}));
  EXPECT_FALSE(second.IsFailed());

  // A truncated value fails the reader without reading past the stream.
  prop->m_nDim = 5;
  prop->m_nSerializeCount = 5;
  // Only eight of the twenty bytes needed are there.
  QvBinReader truncated(Stream(Ints({1, 2})));
  prop->SerializePropertyValue(truncated, target, true, nullptr);
  EXPECT_TRUE(truncated.IsFailed());
}

TEST_F(MigrationValueTest, ADroppedNamePropertySkipsEachTextByItsLength) {
  auto* names = m_pScript->AddProperty("gone", "name", 3, "Base");
  // A count of 0 keeps nothing, so no target memory is needed, yet all three stored names must
  // still be consumed.
  names->m_nSerializeCount = 0;
  auto* after = m_pScript->AddProperty("after", "int", 1, "Base");
  const auto bytes = Cat({Text(""), Text("a much longer text than the others"), Text("xy"), Ints({77})});
  QvBinReader reader(Stream(bytes));
  names->SerializePropertyValue(reader, nullptr, true, nullptr);
  int value = 0;
  // Reads 77 only if the skip ended on the right byte. Names vary in length, so skipping three
  // times the in-memory size would land elsewhere.
  after->SerializePropertyValue(reader, &value, true, nullptr);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(reader.GetCurPos(), bytes.size());
  EXPECT_FALSE(reader.IsFailed());
}

}  // namespace

// QvCore: vectors, colours, quaternions, matrices, placements, boxes and rays, and the math
// functions, variables and constants.
#include <stdexcept>
#include <vector>

#include "Core/Script/QvCore/QvCore_LuaWrapFamilies.h"

namespace nsQV {

namespace {

// Script-writable copies of the engine's constants that scripts may assign: the engine's own
// are compile-time constants and must never be written.
Vec4 s_Vec4_Zero = Vec4::Zero;
// A script that assigns Color_White changes this copy, and engine code reading Color::White is
// unaffected.
Color s_Color_White = Color::White;
Color s_Color_Black = Color::Black;
QuatTransform s_QuatTransform_Identity = QuatTransform::Identity;

// Returns i unchanged when it is below count and throws otherwise, so a matrix never sees a bad
// column number from a script. With a count of 3, indices 0 to 2 pass and 3 throws "index 3 out of
// range 0..2". The count must be at least 1, because count - 1 is unsigned and would wrap.
unsigned CheckedIndex(unsigned i, unsigned count) {
  if (i >= count) throw std::out_of_range("index " + std::to_string(i) + " out of range 0.." + std::to_string(count - 1));
  return i;
}

// Eight new corners; a given vector receives the first one only, being one vector.
struct BoxCorners {
  // Wrapping the array lets a lambda return all eight corners by value, which C++ does not allow
  // for a bare array, and gives QvLuaRet a distinct type to specialise on.
  Vec3 points[8];
};

}  // namespace

// This and the QvLuaRet specialisation below must stay ahead of DeclareGeometry, whose
// GetAllPoints lambdas return BoxCorners: a specialisation has to be declared before the first use
// that would instantiate the general template.
template <>
struct QvLuaIsMarker<BoxCorners> : std::true_type {};

// Pushed as a table of eight new vectors on the calling state.
template <>
struct QvLuaRet<BoxCorners> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Value;
  // The results go straight onto the Lua stack, so the slot parameter is unused and left unnamed.
  // The stack ends one value higher, with the table on top.
  static void Keep(const BoxCorners& r, QvLuaSlot&) {
    lua_State* L = QvLuaCallingState();
    swig_module_info* module = SWIG_Lua_GetModule(L);
    swig_type_info* type = SWIG_MangledTypeQueryModule(module, module, QvLuaDescOf<Vec3>().mangled.c_str());
    lua_createtable(L, 8, 0);
    for (int i = 0; i < 8; ++i) {
      // The final 1 gives Lua ownership, so the collector destroys each vector. That is why each
      // corner gets its own heap copy: a pointer into r would dangle once the returned struct is
      // gone.
      SWIG_Lua_NewPointerObj(L, new Vec3(r.points[i]), type, 1);
      // The new vector is on top and the table just below it, hence -2. The call pops the vector,
      // which leaves the table on top for the next round. Corner 0 lands at script index 1 and
      // corner 7 at index 8.
      lua_rawseti(L, -2, i + 1);
    }
  }
};

namespace {
// The two results of SinCos.
struct SineCosine {
  float sine, cosine;
};
}  // namespace

template <>
struct QvLuaIsMarker<SineCosine> : std::true_type {};

namespace {
// Turns the two out parameters of SinCos into one returned pair. Both script overloads of SinCos
// go through here, so they give the same results.
SineCosine SineAndCosine(float angle) {
  SineCosine r;
  SinCos(angle, r.sine, r.cosine);
  return r;
}
}  // namespace

// Pushed as two numbers, sine first.
template <>
struct QvLuaRet<SineCosine> {
  using Class = void;
  static constexpr QvLuaResult kResult = QvLuaResult::Value;
  static void Keep(const SineCosine& r, QvLuaSlot& out) {
    lua_State* L = QvLuaCallingState();
    lua_pushnumber(L, r.sine);
    lua_pushnumber(L, r.cosine);
    // Set to the number of values just pushed. The box corners push a single table and leave their
    // slot untouched.
    out.d = 2;
  }
};

namespace {

// The points of a table of Vec3 values (stopping at the first hole or non-vector), or of one
// vector, at most n of them.
std::vector<Vec3> PointsOf(QvLuaValue value, int n) {
  std::vector<Vec3> points;
  lua_State* L = value.L;
  swig_module_info* module = SWIG_Lua_GetModule(L);
  swig_type_info* type = SWIG_MangledTypeQueryModule(module, module, QvLuaDescOf<Vec3>().mangled.c_str());
  auto take = [&](int index) {
    void* p = nullptr;
    // A conversion can succeed and still yield null, so p is tested before it is dereferenced. The
    // last argument of 0 leaves ownership with Lua, which is why the vector is copied into the
    // list rather than kept by pointer.
    if (SWIG_Lua_ConvertPtr(L, index, &p, type, 0) != 0 || !p) return false;
    points.push_back(*static_cast<const Vec3*>(p));
    return true;
  };
  // A zero or negative n gives an empty list in both branches. A table of five vectors with n = 3
  // gives the first three, while two vectors followed by a number give two, whatever n above 2 was
  // asked for.
  if (lua_istable(L, value.index)) {
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, value.index, i);
      bool ok = lua_isuserdata(L, -1) && take(lua_gettop(L));
      // The element is popped before ok is tested, so leaving the loop early keeps the stack
      // level. By then take has copied the vector.
      lua_pop(L, 1);
      if (!ok) break;
    }
  } else if (n > 0 && lua_isuserdata(L, value.index)) {
    // The result can be ignored: userdata of another type adds nothing, and the caller gets an
    // empty list.
    take(value.index);
  }
  return points;
}

// Names with two leading underscores are Lua metamethods, so a script's a + b reaches the lambda
// under "__add". Lambdas are used for operators because they work whether the C++ operator is a
// member or a free function. Entries that share a name are overloads with different argument
// types, and the optional last string gives the C++ name.
void DeclareVectors(QvCoreDecl& d) {
  // Lua evaluates a > b as b < a, so the single "__lt" entry serves both comparisons.
  d.Class<Vec2>("Vec2")
      .Ctor<>()
      .Ctor<float, float>()
      .Method("__add", [](const Vec2& a, const Vec2& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Vec2& a, const Vec2& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Vec2& a, float s) { return a * s; }, "operator *")
      .Method("__div", [](const Vec2& a, float s) { return a / s; }, "operator /")
      .Method("__unm", [](const Vec2& a, const Vec2&) { return -a; }, "operator -")  // Lua passes the operand twice
      .Method("__lt", [](const Vec2& a, const Vec2& b) { return a < b; }, "operator <")
      .Method("__eq", [](const Vec2& a, const Vec2& b) { return a == b; }, "operator ==")
      .Method("Length", &Vec2::Length)
      .Attr("x", &Vec2::x)
      .Attr("y", &Vec2::y);

  // Normalize is wrapped in a lambda that returns nothing, so it changes the script's vector in
  // place and gives no result. Printing Vec3(1,2,3) goes through "__tostring" and shows
  // (1.000000,2.000000,3.000000), while Serialize gives Vec3(1.000000,2.000000,3.000000), which a
  // script can run to rebuild the vector to six decimals.
  d.Class<Vec3>("Vec3")
      .Ctor<>()
      .Ctor<float, float, float>()
      .Ctor<const Vec3&>()
      .Method("__add", [](const Vec3& a, const Vec3& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Vec3& a, const Vec3& b) { return a - b; }, "operator -")
      .Method("__div", [](const Vec3& a, float s) { return a / s; }, "operator /")
      .Method("__unm", [](const Vec3& a, const Vec3&) { return -a; }, "operator -")  // Lua passes the operand twice
      .Method("__mul", [](const Vec3& a, float s) { return a * s; }, "operator *")
      .Method("__mul", [](const Vec3& a, const Vec3& b) { return a * b; }, "operator *")
      .Method("Dot", &Vec3::Dot)
      .Method("Cross", &Vec3::Cross)
      .Method("GetLengthAndNormalize", &Vec3::GetLengthAndNormalize)
      .Method("Normalize", [](Vec3& v) { v.Normalize(); })
      .Method("Length", &Vec3::Length)
      .Method("MakeCeil", &Vec3::MakeCeil)
      .Method("MakeFloor", &Vec3::MakeFloor)
      .Method("__tostring", [](const Vec3& v) { return Vec3ToString(v); })
      .Method("Serialize", [](const Vec3& v) { return SerializeVec3(v); })
      .Attr("x", &Vec3::x)
      .Attr("y", &Vec3::y)
      .Attr("z", &Vec3::z);

  // Vec4 binds no component attributes, unlike the other vectors and Color, so a script reads
  // components from the Vec3 that ToVec3 returns.
  d.Class<Vec4>("Vec4")
      .Ctor<>()
      .Ctor<float, float, float, float>()
      .Ctor<const Vec3&, float>()
      .Method("__eq", [](const Vec4& a, const Vec4& b) { return a == b; }, "operator ==")
      .Method("__add", [](const Vec4& a, const Vec4& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Vec4& a, const Vec4& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Vec4& a, float s) { return a * s; }, "operator *")
      .Method("__div", [](const Vec4& a, float s) { return a / s; }, "operator /")
      .Method("ToVec3", &Vec4::ToVec3);

  d.Class<Color>("Color")
      .Ctor<>()
      .Ctor<float, float, float, float>()
      .Method("__eq", [](const Color& a, const Color& b) { return a == b; }, "operator ==")
      .Method("__add", [](const Color& a, const Color& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Color& a, const Color& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Color& a, float s) { return a * s; }, "operator *")
      .Method("__div", [](const Color& a, float s) { return a / s; }, "operator /")
      .Attr("r", &Color::r)
      .Attr("g", &Color::g)
      .Attr("b", &Color::b)
      .Attr("a", &Color::a);
}

// The static_casts here and below pick one member from an overload set. Method deduces its type
// from the argument, so a bare &Quat::RotationEulerAngle would be ambiguous. If a signature
// changes in the class, its cast stops compiling and has to be updated along with it.
void DeclareRotations(QvCoreDecl& d) {
  // Three "__mul" entries take a quaternion, a vector or a number on the right, with the
  // quaternion on the left in each. Inverse returns nothing to the script and works on the
  // quaternion it is called on, so a script that still needs the old rotation must copy it first.
  d.Class<Quat>("Quat")
      .Ctor<>()
      .Ctor<float, float, float, float>()
      .Ctor<const Vec3&, float>()
      .Method("__eq", [](const Quat& a, const Quat& b) { return a == b; }, "operator ==")
      .Method("__add", [](const Quat& a, const Quat& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Quat& a, const Quat& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Quat& a, const Quat& b) { return a * b; }, "operator *")
      .Method("__mul", [](const Quat& a, const Vec3& v) { return a * v; }, "operator *")
      .Method("__mul", [](const Quat& a, float s) { return a * s; }, "operator *")
      .Method("__unm", [](const Quat& a, const Quat&) { return -a; }, "operator -")  // Lua passes the operand twice
      .Method("IsIdentity", &Quat::IsIdentity)
      .Method("Length", &Quat::Length)
      .Method("Dot", &Quat::Dot)
      .Method("Inverse", [](Quat& q) { q.Inverse(); })
      .Method("Normalize", &Quat::Normalize)
      .Method("RotationAxis", static_cast<void (Quat::*)(const Vec3&, float)>(&Quat::RotationAxis))
      .Method("RotationEulerAngle", static_cast<void (Quat::*)(float, float, float)>(&Quat::RotationEulerAngle))
      .Method("RotationEulerAngle", static_cast<void (Quat::*)(const EulerAngle&)>(&Quat::RotationEulerAngle))
      .Method("Lerp", &Quat::Lerp)
      .Attr("x", &Quat::x)
      .Attr("y", &Quat::y)
      .Attr("z", &Quat::z)
      .Attr("w", &Quat::w);

  // Columns count from zero, unlike Lua tables: Column and SetColumn accept 0 to 2, and 3 throws
  // before the matrix is touched. Any new method that takes an index from a script needs the same
  // check.
  d.Class<Matrix3>("Matrix3")
      .Ctor<>()
      .Ctor<float, float, float, float, float, float, float, float, float>()
      .Ctor<const Vec3&, const Vec3&, const Vec3&>()
      .Ctor<const Quat&>()
      .Method("Column", [](const Matrix3& m, unsigned col) { return m.Column(CheckedIndex(col, 3)); })
      .Method("SetColumn", [](Matrix3& m, unsigned col, const Vec3& v) { m.SetColumn(CheckedIndex(col, 3), v); })
      .Method("__add", [](const Matrix3& a, const Matrix3& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Matrix3& a, const Matrix3& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Matrix3& a, const Matrix3& b) { return a * b; }, "operator *")
      .Method("__mul", [](const Matrix3& a, const Vec3& v) { return a * v; }, "operator *")
      .Method("__mul", [](const Matrix3& a, float s) { return a * s; }, "operator *")
      .Method("__div", [](const Matrix3& a, float s) { return a / s; }, "operator /")
      .Method("__eq", [](const Matrix3& a, const Matrix3& b) { return a == b; }, "operator ==")
      .Method("Transpose", &Matrix3::Transpose)
      .Method("Inverse", &Matrix3::Inverse)
      .Method("IsIdentity", &Matrix3::IsIdentity)
      .Method("RotationEulerAngle", static_cast<void (Matrix3::*)(float, float, float)>(&Matrix3::RotationEulerAngle))
      .Method("RotationEulerAngle", static_cast<void (Matrix3::*)(const EulerAngle&)>(&Matrix3::RotationEulerAngle))
      .Method("RotationAxis", static_cast<void (Matrix3::*)(const Vec3&, float)>(&Matrix3::RotationAxis))
      .Method("ToQuat", &Matrix3::ToQuat)
      .Method("ToEulerAngle", &Matrix3::ToEulerAngle)
      .Method("FromQuat", &Matrix3::FromQuat)
      .ReadOnlyAttr("_v", &Matrix3::_v);

  // The column methods accept 0 to 3. That includes GetColumn3, where the 3 in the name does not
  // limit the index: GetColumn3(3) passes and GetColumn3(4) throws. The three Build overloads all
  // start with a Matrix3 and are told apart by what follows: a number and a vector, two vectors,
  // or one vector.
  d.Class<Matrix4>("Matrix4")
      .Ctor<>()
      .Ctor<float, float, float, float, float, float, float, float, float, float, float, float, float, float, float,
            float>()
      .Ctor<const Quat&, const Vec3&, float>()
      .Ctor<const Matrix3&, const Vec3&, float>()
      .Method("SetColumn", [](Matrix4& m, unsigned col, const Vec4& v) { m.SetColumn(CheckedIndex(col, 4), v); })
      .Method("GetColumn", [](const Matrix4& m, unsigned col) { return m.GetColumn(CheckedIndex(col, 4)); })
      .Method("GetColumn3", [](const Matrix4& m, unsigned col) { return m.GetColumn3(CheckedIndex(col, 4)); })
      .Method("__add", [](const Matrix4& a, const Matrix4& b) { return a + b; }, "operator +")
      .Method("__sub", [](const Matrix4& a, const Matrix4& b) { return a - b; }, "operator -")
      .Method("__mul", [](const Matrix4& a, const Matrix4& b) { return a * b; }, "operator *")
      .Method("__mul", [](const Matrix4& a, const Vec4& v) { return a * v; }, "operator *")
      .Method("__mul", [](const Matrix4& a, const Vec3& v) { return a * v; }, "operator *")
      .Method("__mul", [](const Matrix4& a, float s) { return a * s; }, "operator *")
      .Method("__div", [](const Matrix4& a, float s) { return a / s; }, "operator /")
      .Method("__eq", [](const Matrix4& a, const Matrix4& b) { return a == b; }, "operator ==")
      .Method("Transpose", static_cast<void (Matrix4::*)()>(&Matrix4::Transpose))
      .Method("Inverse", [](Matrix4& m) { m.Inverse(); })
      .Method("InverseTranspose", &Matrix4::InverseTranspose)
      .Method("IsIdentity", &Matrix4::IsIdentity)
      .Method("RotationEulerAngle", static_cast<void (Matrix4::*)(float, float, float)>(&Matrix4::RotationEulerAngle))
      .Method("RotationEulerAngle", static_cast<void (Matrix4::*)(const EulerAngle&)>(&Matrix4::RotationEulerAngle))
      .Method("RotationAxis", static_cast<void (Matrix4::*)(const Vec3&, float)>(&Matrix4::RotationAxis))
      .Method("ToQuat", &Matrix4::ToQuat)
      .Method("FromQuat", &Matrix4::FromQuat)
      .Method("Build", static_cast<void (Matrix4::*)(const Matrix3&, float, const Vec3&)>(&Matrix4::Build))
      .Method("Build", static_cast<void (Matrix4::*)(const Matrix3&, const Vec3&, const Vec3&)>(&Matrix4::Build))
      .Method("Build", static_cast<void (Matrix4::*)(const Matrix3&, const Vec3&)>(&Matrix4::Build))
      .Method("ToMatrix3", static_cast<Matrix3 (Matrix4::*)() const>(&Matrix4::ToMatrix3))
      .Method("ToMatrix4x3", &Matrix4::ToMatrix4x3)
      .ReadOnlyAttr("_v", &Matrix4::_v);
}

// Binds two kinds of placement. QuatTransform exposes trans, scale and rotate as attributes that
// scripts can assign, while Transform exposes no fields and is read and changed through its
// methods.
void DeclarePlacements(QvCoreDecl& d) {
  d.Class<QuatTransform>("QuatTransform")
      .Ctor<>()
      .Ctor<const Vec3&, const Quat&, const Vec3&>()
      .Method("__eq", [](const QuatTransform& a, const QuatTransform& b) { return a == b; }, "operator ==")
      .Method("ToTransform", &QuatTransform::ToTransform)
      .Method("ToMatrix4", &QuatTransform::ToMatrix4)
      .Method("ToNonUniformScaleMatrix4", &QuatTransform::ToNonUniformScaleMatrix4)
      .Method("ToMatrix4x3", &QuatTransform::ToMatrix4x3)
      .Method("Inverse", &QuatTransform::Inverse)
      .Method("Translation", &QuatTransform::Translation)
      .Method("Rotate", &QuatTransform::Rotate)
      .Method("UniformScale", &QuatTransform::UniformScale)
      .Method("MakeIdentity", &QuatTransform::MakeIdentity)
      .Method("TransformCoord", &QuatTransform::TransformCoord)
      .Attr("trans", &QuatTransform::trans)
      .Attr("scale", &QuatTransform::scale)
      .Attr("rotate", &QuatTransform::rotate);

  using T = Transform;
  // The casts on GetTranslation and GetRotate choose the non-const overloads, which return
  // references, while GetScale uses the const one, which returns a float by value. TransformCoord
  // is bound twice because a member pointer has a fixed parameter list: the lambda without
  // ignoreScale makes the same short call C++ code would, so whatever C++ applies when the flag is
  // left out holds for scripts too.
  d.Class<Transform>("Transform")
      .Ctor<>()
      .Ctor<const Matrix3&, const Vec3&, float>()
      .Ctor<const Quat&, const Vec3&, float>()
      .Method("__mul", [](const T& a, const T& b) { return a * b; }, "operator *")
      .Method("__mul", [](const T& a, float f) { return a * f; }, "operator *")
      .Method("__eq", [](const T& a, const T& b) { return a == b; }, "operator ==")
      .Method("Dirty", &T::Dirty)
      .Method("Translation", static_cast<void (T::*)(const Vec3&)>(&T::Translation))
      .Method("Translation", static_cast<void (T::*)(float, float, float)>(&T::Translation))
      .Method("Rotate", static_cast<void (T::*)(const Matrix3&)>(&T::Rotate))
      .Method("Rotate", static_cast<void (T::*)(const Quat&)>(&T::Rotate))
      .Method("Rotate", static_cast<void (T::*)(float, float, float)>(&T::Rotate))
      .Method("Yaw", &T::Yaw)
      .Method("Pitch", &T::Pitch)
      .Method("Roll", &T::Roll)
      .Method("Scale", &T::Scale)
      .Method("Build", static_cast<void (T::*)(const Matrix3&, const Vec3&, float)>(&T::Build))
      .Method("Build", static_cast<void (T::*)(const Quat&, const Vec3&, float)>(&T::Build))
      .Method("GetTranslation", static_cast<Vec3& (T::*)()>(&T::GetTranslation))
      .Method("GetRotate", static_cast<Matrix3& (T::*)()>(&T::GetRotate))
      .Method("GetScale", static_cast<float (T::*)() const>(&T::GetScale))
      .Method("IsDirty", &T::IsDirty)
      .Method("IsIdentity", &T::IsIdentity)
      .Method("CheckSlowIsIdentity", &T::CheckSlowIsIdentity)
      .Method("GetTransformMatrix", &T::GetTransformMatrix)
      .Method("GetMatrix", &T::GetMatrix)
      .Method("Product", &T::Product)
      .Method("ProductIngoreTmaScale", &T::ProductIngoreTmaScale)
      .Method("TransformCoord", [](const T& t, const Vec3& p) { return t.TransformCoord(p); })
      .Method("TransformCoord", [](const T& t, const Vec3& p, bool ignoreScale) { return t.TransformCoord(p, ignoreScale); })
      .Method("TransformCoordNormal", static_cast<Vec3 (T::*)(const Vec3&) const>(&T::TransformCoordNormal))
      .Method("BuildViewTransformRH", &T::BuildViewTransformRH)
      .Method("MakeIdentity", &T::MakeIdentity)
      .Method("Inverse", &T::Inverse);
}

void DeclareGeometry(QvCoreDecl& d) {
  using B = QvBounds;
  // Most setters come in a vector form and a plain number form. Update with only a matrix may
  // change the box it is called on, while the form that also takes a QvBounds is const and cannot.
  d.Class<QvBounds>("QvBounds")
      .Ctor<>()
      .Ctor<const Vec3&, const Vec3&>()
      .Ctor<float, float, float, float, float, float>()
      .Method("GetMinimum", &B::GetMinimum)
      .Method("GetMaximum", &B::GetMaximum)
      .Method("SetMinimum", static_cast<void (B::*)(const Vec3&)>(&B::SetMinimum))
      .Method("SetMinimum", static_cast<void (B::*)(float, float, float)>(&B::SetMinimum))
      .Method("SetMaximum", static_cast<void (B::*)(const Vec3&)>(&B::SetMaximum))
      .Method("SetMaximum", static_cast<void (B::*)(float, float, float)>(&B::SetMaximum))
      .Method("SetExtents", static_cast<void (B::*)(const Vec3&, const Vec3&)>(&B::SetExtents))
      .Method("SetExtents", static_cast<void (B::*)(float, float, float, float, float, float)>(&B::SetExtents))
      .Method("GetRadius", &B::GetRadius)
      .Method("Clear", &B::Clear)
      .Method("Combine", static_cast<void (B::*)(const Vec3&, const Vec3&)>(&B::Combine))
      .Method("Combine", static_cast<void (B::*)(const QvBounds&)>(&B::Combine))
      .Method("Update", static_cast<void (B::*)(const Matrix4&)>(&B::Update))
      .Method("Update", static_cast<void (B::*)(QvBounds&, const Matrix4&) const>(&B::Update))
      .Method("Copyfrom", &B::Copyfrom)
      .Method("BuildFromPoints", [](B& b, QvLuaValue points, int n) {
        // The list's own size is passed on, not n, because PointsOf may stop early: a table
        // holding three vectors with n = 10 builds from 3 points. Passing n would read past the
        // end of the list.
        std::vector<Vec3> v = PointsOf(points, n);
        b.BuildFromPoints(v.data(), int(v.size()));
      })
      // Raw vertex bytes have no size a script can vouch for: only a buffer's bytes in use are
      // read, and any other source reads nothing.
      .Method("BuildFromVertex", [](B& b, const MemBuffer& bytes, int count, int stride) {
        // The stride is used as a divisor below, so zero must be turned away here. Fewer than 12
        // bytes in use cannot hold even one position and would take the subtraction below zero. In
        // all these cases the box keeps its old value.
        if (stride <= 0 || count <= 0 || bytes.UsedSize() < 12) return;
        // Counts the vertices whose first 12 bytes lie inside the used part, as the last one need
        // not fill a whole stride. With 100 bytes and a stride of 32, 88 / 32 is 2, plus 1 gives
        // 3: they start at 0, 32 and 64, and one at 96 would need bytes up to 108. A requested
        // count of 10 is then cut to 3, while a count of 2 stays 2.
        int fit = int((bytes.UsedSize() - 12) / uint32_t(stride)) + 1;
        b.BuildFromVertex(bytes.Buffer(), count < fit ? count : fit, stride);
      })
      .Method("BuildFromVertex", [](B&, void*, int, int) {})
      .Method("FrustumCull", &B::FrustumCull)
      .Method("GetAllPoints", [](const B& b) {
        // GetAllPoints fills a caller's array, so it needs room for all eight. Returning the
        // struct hands it to QvLuaRet<BoxCorners>, which builds the script's table.
        BoxCorners c;
        b.GetAllPoints(c.points);
        return c;
      })
      .Method("GetAllPoints", [](const B& b, Vec3& first) {
        BoxCorners c;
        b.GetAllPoints(c.points);
        first = c.points[0];
        return c;
      })
      .Method("Intersection", &B::Intersection)
      .Method("Volume", &B::Volume)
      .Method("Scale", &B::Scale)
      .Method("Intersects", static_cast<bool (B::*)(const QvBounds&) const>(&B::Intersects))
      .Method("Intersects", static_cast<bool (B::*)(const Vec3&) const>(&B::Intersects))
      .Method("RayTest", &B::RayTest);

  // The multiplication takes the ray on the left and the number on the right. Lua passes operands
  // in the order written, so t * ray does not match this signature.
  d.Class<Ray>("Ray")
      .Ctor<>()
      .Ctor<const Vec3&, const Vec3&>()
      .Method("SetOrigin", &Ray::SetOrigin)
      .Method("GetOrigin", &Ray::GetOrigin)
      .Method("SetDir", &Ray::SetDir)
      .Method("GetDir", &Ray::GetDir)
      .Method("GetPoint", &Ray::GetPoint)
      .Method("__mul", [](const Ray& r, float t) { return r * t; }, "operator *")
      .Method("TriangleIntersect", &Ray::TriangleIntersect);
}

// Several functions have a form that returns its result and another that writes into a non-const
// reference given first, as Lerp does for Quat and QuatTransform. The writing form suits objects,
// which a script can pass by reference, but not plain numbers, which is why SinCos is treated
// differently.
void DeclareMathFunctions(QvCoreDecl& d) {
  // Matrix4Identity returns a fresh copy on each call, because a lambda without a declared return
  // type returns by value, while the Matrix4_Identity variable is bound to the engine's own
  // matrix. PointInFrustum reduces the result of PointLocation to a boolean that is true for 2 and
  // false for any other value.
  d.Function("ATan2", &ATan2)
      .Function("ASin", &ASin)
      .Function("InvSqrt", &InvSqrt)
      .Function("ATan16", &ATan16)
      .Function("Sin16", &Sin16)
      // Numbers reach scripts by value: the two out parameters come back as two results. Two
      // numbers a script passes in their place are accepted and left alone.
      .Function("SinCos", &SineAndCosine)
      .Function("SinCos", [](float angle, float, float) { return SineAndCosine(angle); })
      .Function("MakePower2", &MakePower2)
      .Function("Vector3_Accumulate", &Vector3_Accumulate)
      .Function("Lerp", static_cast<float (*)(float, float, float)>(&Lerp))
      .Function("Lerp", static_cast<Vec3 (*)(const Vec3&, const Vec3&, float)>(&Lerp))
      .Function("Lerp", static_cast<Quat (*)(const Quat&, const Quat&, float)>(&Lerp))
      .Function("Lerp", static_cast<void (*)(Quat&, const Quat&, const Quat&, float)>(&Lerp))
      .Function("Lerp", static_cast<QuatTransform (*)(const QuatTransform&, const QuatTransform&, float)>(&Lerp))
      .Function("Lerp", static_cast<void (*)(QuatTransform&, const QuatTransform&, const QuatTransform&, float)>(&Lerp))
      .Function("MakeIndenty", &MakeIndenty)
      .Function("Matrix4_Multiply", static_cast<void (*)(const Matrix4&, const Matrix4&, Matrix4&)>(&Matrix4_Multiply))
      .Function("Matrix4_Multiply", static_cast<void (*)(const Matrix4&, const Matrix4&, Matrix4x3&)>(&Matrix4_Multiply))
      .Function("Matrix3_Multiply", &Matrix3_Multiply)
      .Function("TransformNormal", static_cast<Vec3 (*)(const Matrix4&, const Vec3&)>(&TransformNormal))
      .Function("TransformNormal", static_cast<void (*)(Vec3&, const Matrix4&, const Vec3&)>(&TransformNormal))
      .Function("TransformVector", static_cast<void (*)(Vec3&, const Matrix3&, const Vec3&)>(&TransformVector))
      .Function("TransformVector", static_cast<void (*)(Vec3&, const Matrix4&, const Vec3&)>(&TransformVector))
      .Function("BuildRotMat3", static_cast<void (*)(Matrix3&, const Quat&)>(&BuildRotMat3))
      .Function("BuildRotMat3", static_cast<void (*)(Matrix3&, const Vec3&, float)>(&BuildRotMat3))
      .Function("BuildRotMat4", &BuildRotMat4)
      .Function("BuildViewMatrixRH", &BuildViewMatrixRH)
      .Function("BuildOrthoProjMatrixRH", &BuildOrthoProjMatrixRH)
      .Function("BuildPerspProjMatrixRH", &BuildPerspProjMatrixRH)
      .Function("BuildPerspProjMatrixFovRH", &BuildPerspProjMatrixFovRH)
      .Function("Inverse", static_cast<void (*)(Matrix3&)>(&Inverse))
      .Function("Transpose", static_cast<void (*)(Matrix3&)>(&Transpose))
      .Function("Multiply", &Multiply)
      .Function("__mul", [](const Vec3& v, const Quat& q) { return v * q; }, "operator *")
      .Function("__mul", [](float s, const Quat& q) { return s * q; }, "operator *")
      .Function("__mul", [](const Vec4& v, const Matrix4& m) { return v * m; }, "operator *")
      .Function("Matrix4Identity", [] { return Matrix4::Identity; })
      .Function("PointInFrustum", [](const Frustum& f, const Vec3& p) { return f.PointLocation(p) == 2; });
}

// Variables are bound by address, so whatever is passed must outlive the module. The statics used
// here do.
void DeclareMathValues(QvCoreDecl& d) {
  // The third argument is the C++ name, to which QvCoreDecl adds its prefix: the script's
  // Vec2_ZERO becomes "nsQV::Vec2::ZERO". The entries with an s_ pointer use the copies at the top
  // of this file, and the others point at the engine's own values.
  d.Variable("Vec2_ZERO", &Vec2::ZERO, "Vec2::ZERO")
      .Variable("Vec3_UNIT_X", &Vec3::UNIT_X, "Vec3::UNIT_X")
      .Variable("Vec3_UNIT_Y", &Vec3::UNIT_Y, "Vec3::UNIT_Y")
      .Variable("Vec3_UNIT_Z", &Vec3::UNIT_Z, "Vec3::UNIT_Z")
      .Variable("Vec3_ZERO", &Vec3::ZERO, "Vec3::ZERO")
      .Variable("Vec4_Zero", &s_Vec4_Zero, "Vec4::Zero")
      .Variable("Color_White", &s_Color_White, "Color::White")
      .Variable("Color_Black", &s_Color_Black, "Color::Black")
      .Variable("Quat_IDENTITY", &Quat::IDENTITY, "Quat::IDENTITY")
      .Variable("Matrix4_Identity", &Matrix4::Identity, "Matrix4::Identity")
      .Variable("Matrix3_IDENTITY", &Matrix3::IDENTITY, "Matrix3::IDENTITY")
      .Variable("QuatTransform_Identity", &s_QuatTransform_Identity, "QuatTransform::Identity");
  // Constants are passed by value when declared, so a script has no engine storage to write to
  // through them.
  d.Constant("PI", PI)
      .Constant("HALF_PI", HALF_PI)
      .Constant("TWO_PI", TWO_PI)
      .Constant("MATRIX_INVERSE_EPSILON", MATRIX_INVERSE_EPSILON)
      .Constant("MATRIX_EPSILON", MATRIX_EPSILON)
      .Constant("M_DEG2RAD", M_DEG2RAD)
      .Constant("M_RAD2DEG", M_RAD2DEG)
      .Constant("DELTA", DELTA);
}

}  // namespace

// Adds the whole math family to the module that d refers to. It is meant to run once per module,
// which the flag in luaopen_QvCore ensures, and a new group of math bindings needs its own call
// here to reach scripts.
void DeclareQvCoreMath(QvCoreDecl& d) {
  DeclareVectors(d);
  DeclareRotations(d);
  DeclarePlacements(d);
  DeclareGeometry(d);
  DeclareMathFunctions(d);
  DeclareMathValues(d);
}

}  // namespace nsQV

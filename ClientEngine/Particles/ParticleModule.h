// Particle modules: one rule each that sets a particle property when it spawns (spawn modules,
// evaluated at the emitter's spawn time) or changes it every update (update modules, evaluated at
// each particle's age). A system creates them; emitters count the ones they run, in the order they
// were added, and one module may serve several emitters.
#pragma once

#include <map>

#include "ClientEngine/Particles/Distribution.h"
#include "ClientEngine/Particles/ParticleData.h"
#include "Core/Base/QvRefObject.h"

namespace nsQV {

class ParticleEmmiterBase;

// Types 0..18 appear in effect files; 19 is the system's own fade module.
enum ParticleModuleType {
  PM_INIT_COLOR = 0,
  PM_COLOR_OVER_LIFE = 1,
  PM_INIT_SIZE = 2,
  PM_SIZE_OVER_LIFE = 3,
  PM_INIT_VELOCITY = 4,
  PM_VELOCITY_OVER_LIFE = 5,
  PM_INIT_ACCELERATION = 6,
  PM_ACCELERATION_OVER_LIFE = 7,
  PM_INIT_LOCATION = 8,
  PM_LOCATION_OVER_LIFE = 9,
  PM_INIT_ROTATE_SPEED = 10,
  PM_ROTATE_SPEED_OVER_LIFE = 11,
  PM_INIT_ROTATION = 12,
  PM_ROTATION_OVER_LIFE = 13,
  PM_SUB_IMAGE = 14,
  PM_UV_ANIMATION = 15,
  PM_EMMIT_DEGREE = 16,
  PM_EMMIT_SPHERE = 17,
  PM_DUMPPING = 18,
  PM_INNER_ALPHA_FADE = 19,
};

enum ControlParticleType {
  CPT_SPAWN = 0,
  CPT_UPDATE = 1,
};

// Display label (GBK bytes) -> the address of a module's distribution pointer, so that an editor
// can replace the distribution.
typedef std::map<QvStringA, Distribution<float>**> DistriFloatMap;
typedef std::map<QvStringA, Distribution<Vec3>**> DistriVec3Map;

// One distribution of a module class: the name it is created with, its display label (GBK),
// its kind and its constant default (x for a float).
struct DeDistriSpec {
  const char* szName;
  const char* szLabel;
  bool bVec3;
  Vec3 vDefault;
};

// A new module counts 0: that is the creating system's reference.
class DeParticleModuleBase : public QvRefObject {
 public:
  ~DeParticleModuleBase() override;

  virtual void Spawn(ParticleData&, float) {}
  virtual void Update(ParticleEmmiterBase*, float) {}
  // Adds one entry per distribution of that kind; an existing key stays as it is.
  virtual void GetDistriFloatMap(DistriFloatMap& map);
  virtual void GetDistriVec3Map(DistriVec3Map& map);
  // The module record: i32 control type (it replaces the class's), u32 ID, then each
  // distribution in class order. False when a distribution cannot be read.
  virtual bool Serialize(QvSerializer& ar);

  uint32_t GetID() const { return m_nID; }
  void SetID(uint32_t id) { m_nID = id; }
  ParticleModuleType GetType() const { return m_eModuleType; }
  ControlParticleType GetControlType() const { return m_eControlType; }
  void Enable(bool enable) { m_bEnable = enable; }
  bool IsEnable() const { return m_bEnable; }

  // The distribution created under `name` ("RGBColor", "EMMIT_SPEED", ...), null when the module
  // has none; Set deletes the one it replaces and owns the new one.
  Distribution<float>* GetFloatDistri(const char* name) const;
  Distribution<Vec3>* GetVec3Distri(const char* name) const;
  void SetDistri(const char* name, Distribution<float>* distri);
  void SetDistri(const char* name, Distribution<Vec3>* distri);

  // Entry marker, i32 type, body. An unknown type is logged and keeps the old distribution, and
  // the read gives false: the body that follows cannot be decoded.
  static bool ReadFloatDistri(QvSerializer& ar, Distribution<float>*& distri, const QvStringA& name);
  static bool ReadVec3Distri(QvSerializer& ar, Distribution<Vec3>*& distri, const QvStringA& name);
  // A null distribution writes nothing and gives false.
  static bool WriteFloatDistri(QvSerializer& ar, Distribution<float>* distri);
  static bool WriteVec3Distri(QvSerializer& ar, Distribution<Vec3>* distri);

 protected:
  DeParticleModuleBase(ParticleModuleType type, ControlParticleType control)
      : DeParticleModuleBase(type, control, nullptr, 0) {}
  template <uint32_t N>
  DeParticleModuleBase(ParticleModuleType type, ControlParticleType control,
                       const DeDistriSpec (&specs)[N])
      : DeParticleModuleBase(type, control, specs, N) {}
  // Type, control type and enable flag; ID 0; each distribution copied by its own type.
  DeParticleModuleBase(const DeParticleModuleBase& src);

  float EvalFloat(uint32_t slot, float t) const { return m_aSlots[slot].pFloat->Evaluate(t); }
  Vec3 EvalVec3(uint32_t slot, float t) const { return m_aSlots[slot].pVec3->Evaluate(t); }

  uint32_t m_nID = 0;
  ParticleModuleType m_eModuleType;
  ControlParticleType m_eControlType;
  bool m_bEnable = true;

 private:
  DeParticleModuleBase(ParticleModuleType type, ControlParticleType control, const DeDistriSpec* specs,
                       uint32_t count);

  struct DistriSlot {
    const DeDistriSpec* pSpec;
    Distribution<float>* pFloat;
    Distribution<Vec3>* pVec3;
  };
  uint32_t Find(const char* name) const;  // m_nSlots when there is none

  DistriSlot m_aSlots[2] = {};
  uint32_t m_nSlots = 0;
};

// A new module of a file type (0..18); null for any other.
DeParticleModuleBase* CreateParticleModule(int type);
// A copy made by the source's type (0..18); null for a null source or another type.
DeParticleModuleBase* CopyParticleModule(const DeParticleModuleBase* src);

// The modules without settings of their own beyond their distributions. Each names its
// distributions in the order of its record.

class DeEM_InitColor : public DeParticleModuleBase {  // "RGBColor" (1,1,1), "Alpha" 1
 public:
  DeEM_InitColor();
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_ColorOverLife : public DeParticleModuleBase {  // "RGBColor" (1,1,1), "Alpha" 1
 public:
  DeEM_ColorOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;  // initial colour x value
};

class DeEM_InitSize : public DeParticleModuleBase {  // "StartSize" (1,1,1)
 public:
  DeEM_InitSize();
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_SizeOverLife : public DeParticleModuleBase {  // "SizeOverLife" (1,1,1)
 public:
  DeEM_SizeOverLife();
  // Initial size + value, a component at or below 0 held at 0: the default grows by 1.
  void Update(ParticleEmmiterBase* e, float dt) override;
};

class DeEM_InitVelocity : public DeParticleModuleBase {  // "StartVelocity" 0
 public:
  DeEM_InitVelocity();
  void Spawn(ParticleData& p, float t) override;  // adds to the initial velocity
};

class DeEM_VelocityOverLife : public DeParticleModuleBase {  // "VelocityOverLife" 0
 public:
  DeEM_VelocityOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;
};

class DeEM_InitAcceleration : public DeParticleModuleBase {  // "Acceleration" 0
 public:
  DeEM_InitAcceleration();
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_AccelerationOverLife : public DeParticleModuleBase {  // "AccelerationOverLife" 0
 public:
  DeEM_AccelerationOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;
};

class DeEM_InitLocation : public DeParticleModuleBase {  // "StartLocaltion" 0
 public:
  DeEM_InitLocation();
  void Spawn(ParticleData& p, float t) override;  // adds to the local translation
};

class DeEM_LocationOverLife : public DeParticleModuleBase {  // "LocationOverLife" 0
 public:
  DeEM_LocationOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;  // the offset
};

class DeEM_InitRotateSpeed : public DeParticleModuleBase {  // "RotateSpeed" 0
 public:
  DeEM_InitRotateSpeed();
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_RotateSpeedOverLife : public DeParticleModuleBase {  // "RotateSpeedOverLife" 0
 public:
  DeEM_RotateSpeedOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;
};

class DeEM_InitRotation : public DeParticleModuleBase {  // "StartRotation" 0
 public:
  DeEM_InitRotation();
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_RotationOverLife : public DeParticleModuleBase {  // "RotationOverLife" 0
 public:
  DeEM_RotationOverLife();
  void Update(ParticleEmmiterBase* e, float dt) override;
};

// A sprite sheet of columns x rows cells shown in turn, one per frame time of age.
class DeEM_SubImage : public DeParticleModuleBase {
 public:
  DeEM_SubImage();
  // Counts below 1 become 1 and the cell size follows them.
  DeEM_SubImage(const DeEM_SubImage& src);

  void Update(ParticleEmmiterBase* e, float dt) override;
  // Columns, rows, frame time instead of distributions; counts below 1 read as 1.
  bool Serialize(QvSerializer& ar) override;
  // A trail's texture transform at its total time t: the cell's scale and offset.
  void UpdateUVTransform(Transform& tm, float t) const;

  void SetGrid(int columns, int rows, float frameTime);
  int GetCell(float age) const;  // 0 for a frame time that is not positive and finite

  int m_nColumns = 1;
  int m_nRows = 1;
  float m_fCellWidth = 1.0f;
  float m_fCellHeight = 1.0f;
  float m_fFrameTime = 0.1f;
};

// Texture offset (u, v), turn (w, radians) and scale about a pivot.
class DeEM_UvAnimation : public DeParticleModuleBase {  // "UV_COORD_ROTATE" 0, "UV_SCALE" (1,1,1)
 public:
  DeEM_UvAnimation();
  // Per particle the pivot is compensated with the unscaled turn: s * (R uv) + c + p - R p.
  void Update(ParticleEmmiterBase* e, float dt) override;
  // A trail's texture transform: a true turn and scale about the pivot. It replaces the
  // sub-image's offset and matrix when a trail has both.
  void UpdateUVTransform(Transform& tm, float t);

  float m_fPivotU = 0.5f;
  float m_fPivotV = 0.5f;
};

class DeEM_EmmitDegree : public DeParticleModuleBase {  // "EMMIT_ANGLE" 0, "EMMIT_SPEED" 0
 public:
  DeEM_EmmitDegree();
  // Sets (not adds) the initial velocity along angles (x about z, y up); a.z is not used.
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_EmmitSphere : public DeParticleModuleBase {  // "EMMIT_RADIUS" 0, "EMMIT_SPEED" 0
 public:
  DeEM_EmmitSphere();
  // A direction from two rand() draws; adds to the position and the initial velocity.
  void Spawn(ParticleData& p, float t) override;
};

class DeEM_Dumpping : public DeParticleModuleBase {  // "EMMIT_DUMPPING" 0
 public:
  DeEM_Dumpping();
  void Update(ParticleEmmiterBase* e, float dt) override;  // v += v * (-k dt)
};

// The system's own: alpha times its fade factor on every update, compounding unless a colour
// module resets the alpha first. Never in files.
class DeEM_InnerModule_AlphaFade : public DeParticleModuleBase {
 public:
  DeEM_InnerModule_AlphaFade() : DeParticleModuleBase(PM_INNER_ALPHA_FADE, CPT_UPDATE) {}
  void Update(ParticleEmmiterBase* e, float dt) override;
};

}  // namespace nsQV

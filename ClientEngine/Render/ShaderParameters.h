// Shader parameter semantics: uniforms whose names the engine knows get their data from the
// engine. Each known name is a semantic; each semantic with data has a builder that hands out a
// pointer to that data and its size at the moment of the upload.
#pragma once

#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

enum EParamSemantic {
  // Per frame: the same for every batch of a view.
  VIEW_PROJ_MATRIX = 0,
  VIEW_MATRIX,
  EYE_POS,
  CAMERA_RIGHT,
  CAMERA_UP,
  CAMERA_DIR,
  SCREEN_SIZE,
  UI_RESOLUTION,
  LIGHT_POS,
  LIGHT_DIR,
  LIGHT_INTENSITY,
  LIGHT_COLOR,
  // Per batch.
  WORLD_MATRIX,
  WORLD_MATRIX_ROTATE,
  WORLD_VIEW_PROJ_MATRIX,
  BONE_MATRICES,
  PARTICLE_SCREEN_ALIGN_TYPE,
  NO_SEMANTIC,
};

inline bool IsPerFrameSemantic(EParamSemantic eSemantic) { return eSemantic < WORLD_MATRIX; }

// The uniform name of each semantic, matched without regard to case.
extern const char* const ParametersName[NO_SEMANTIC];

// The semantic of a uniform name; NO_SEMANTIC for any other name (and for null).
EParamSemantic GetParameterSemantic(const char* szName);

class ParameterBuilder {
 public:
  // Registers the builder for its semantic unless one is registered already.
  explicit ParameterBuilder(EParamSemantic eSemantic);
  ParameterBuilder(const ParameterBuilder&) = delete;
  ParameterBuilder& operator=(const ParameterBuilder&) = delete;

  // The data and, in nBytes, its size; 0 bytes when there is nothing to upload.
  virtual const unsigned char* Build(int& nBytes) = 0;

 protected:
  // Builders live as long as the process and are never deleted through this base.
  ~ParameterBuilder() = default;
};

ParameterBuilder* GetSementaicParamterBuilder(EParamSemantic eSemantic);

// The renderer's builders, from WORLD_MATRIX to BONE_MATRICES; made once per process.
void CreateParameterBuilders();

// Lights of the view being rendered (set by the light commands) and the bone palette of the
// skinned batch being drawn (null outside one).
extern Vec3 g_lightPos;
extern Vec3 g_lightDir;
extern float g_lightIntensity;
extern Color g_lightColor;
extern const Matrix4* g_pCurSkinBoneMatrices;
extern int g_nCurSkinBoneMatrixCount;

}  // namespace nsQV

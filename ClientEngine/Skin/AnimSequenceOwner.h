// What a sequence reads from and writes into the skin-animation component that owns it: the
// component's bones by index, with their names and local placements. The component derives from
// this and answers from its bone array; the sequence sees nothing else of it.
#pragma once

#include <cstdint>

#include "Core/Base/QvNameTemplate.h"
#include "Core/Math/QvTransform.h"

namespace nsQV {

class AnimSequenceOwner {
 public:
  virtual uint16_t GetBoneCount() const = 0;
  // Bone i's name and local placement, for i below the bone count. The sequence writes the
  // translation and rotation of the placement and keeps its scale.
  virtual const TName& GetBoneName(uint16_t i) const = 0;
  virtual QuatTransform& GetBoneLocalTM(uint16_t i) = 0;

 protected:
  ~AnimSequenceOwner() = default;
};

}  // namespace nsQV

// A pass a render view runs over its scene once the scene is drawn into its frame buffer.
#pragma once

namespace nsQV {

class PostProcess {
 public:
  // Render side.
  virtual void Render() = 0;

 protected:
  // Deleted through its own type only (see the renderer hooks).
  ~PostProcess() = default;
};

}  // namespace nsQV

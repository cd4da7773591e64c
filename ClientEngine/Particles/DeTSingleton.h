// A service with one instance, made by the first GetIns. Whoever stops the service deletes the
// instance; a later GetIns makes a fresh one.
#pragma once

namespace nsQV {

template <class T>
class DeTSingleton {
 public:
  static T* GetIns() {
    if (!s_pIns) s_pIns = new T();
    return s_pIns;
  }
  // The instance when there is one, without making it.
  static T* PeekIns() { return s_pIns; }

 protected:
  DeTSingleton() = default;
  ~DeTSingleton() { s_pIns = nullptr; }
  DeTSingleton(const DeTSingleton&) = delete;
  DeTSingleton& operator=(const DeTSingleton&) = delete;

 private:
  static inline T* s_pIns = nullptr;
};

}  // namespace nsQV

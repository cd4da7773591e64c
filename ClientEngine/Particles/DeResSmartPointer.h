// One counted reference to a resource: the held resource gains a reference when it is set and
// loses it when it is replaced or the pointer goes.
#pragma once

namespace nsQV {

template <class T>
class DeResSmartPointer {
 public:
  DeResSmartPointer() = default;
  explicit DeResSmartPointer(T* p) { SetResPointer(p); }
  DeResSmartPointer(const DeResSmartPointer& o) { SetResPointer(o.m_p); }
  DeResSmartPointer& operator=(const DeResSmartPointer& o) {
    SetResPointer(o.m_p);
    return *this;
  }
  ~DeResSmartPointer() { SetResPointer(nullptr); }

  void SetResPointer(T* p) {
    if (p == m_p) return;
    if (p) p->AddRef();
    T* old = m_p;
    m_p = p;
    if (old) old->Release();
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

}  // namespace nsQV

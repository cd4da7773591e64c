/*
 * Keeps the chains of layouts through which records of older layouts are read. RefreshVersion
 * snapshots a class's native and dynamic descriptors, and Chain either drops the snapshot as
 * unchanged or makes it the new head and re-aims each older version at it. Reading starts from the
 * head and uses Find to reach the version a record names.
 */
#include "Core/Object/QvPropertyVersion.h"

#include <algorithm>

#include "Core/Object/QvClass.h"

namespace nsQV {

namespace {
// Takes over `fresh`, which ends up as the head or destroyed, so the caller must not use it
// afterwards. With a head numbered 2, a differing layout becomes 3 and an equal one leaves the
// chain at 2.
void Chain(QvPropertyVersion*& head, QvPropertyVersion* fresh) {
  if (!head) {
    fresh->m_nVersion = 0;
    head = fresh;
    return;
  }
  if (*fresh == *head) {
    ActrualDestroyObject(fresh);
    return;
  }
  fresh->m_pPrevVersion = head;
  fresh->m_nVersion = head->m_nVersion + 1;
  // Each older version is compared with the newest directly, so a property dropped in one version
  // and declared again later regains its place.
  for (QvPropertyVersion* older = head; older; older = older->m_pPrevVersion) older->GenerateDifferences(*fresh);
  head = fresh;
}
}  // namespace

QV_IMPLEMENT_CLASS(QvPropertyVersion)
void QvPropertyVersion::RegisteProperties() {}

QvPropertyVersion::QvPropertyVersion() { SetFlags(QVOF_IGNORE_GC); }

QvPropertyVersion::~QvPropertyVersion() {
  if (m_bOwnsProps) {
    for (QvProperty* prop : m_lVersionProps) ActrualDestroyObject(prop);
  }
}

void DestroyVersionChain(QvPropertyVersion* version) {
  while (version) {
    QvPropertyVersion* older = version->m_pPrevVersion;
    ActrualDestroyObject(version);
    version = older;
  }
}

QvPropertyVersion* QvPropertyVersion::Find(int32_t number) {
  for (QvPropertyVersion* version = this; version; version = version->m_pPrevVersion) {
    if (version->m_nVersion == number) return version;
  }
  return nullptr;
}

bool QvPropertyVersion::operator==(const QvPropertyVersion& other) const {
  if (m_lVersionProps.size() != other.m_lVersionProps.size()) return false;
  for (size_t i = 0; i < m_lVersionProps.size(); ++i) {
    if (*m_lVersionProps[i] != *other.m_lVersionProps[i]) return false;
  }
  return true;
}

// Matching is by name, so a property may change position. m_nDim stays as stored while
// m_nSerializeCount takes the smaller count: 8 old elements against 5 new ones give 5, and reading
// skips the other 3.
void QvPropertyVersion::GenerateDifferences(const QvPropertyVersion& newer) {
  for (QvProperty* prop : m_lVersionProps) {
    auto it = std::find_if(newer.m_lVersionProps.begin(), newer.m_lVersionProps.end(),
                           [&](const QvProperty* q) { return q->GetName() == prop->GetName(); });
    const QvProperty* current = it == newer.m_lVersionProps.end() ? nullptr : *it;
    if (current && current->GetNativeClass() == prop->GetNativeClass() &&
        current->CheckPropFlags(QvPF_SERIALIZABLE) == prop->CheckPropFlags(QvPF_SERIALIZABLE)) {
      prop->m_nOffset = current->m_nOffset;
      prop->m_nSerializeCount = std::min(current->m_nDim, prop->m_nDim);
    } else {
      prop->m_nSerializeCount = 0;
    }
  }
}

// Classes.

int QvClass::GetNativeVersionNum() const { return m_pNativePropertyVersion ? m_pNativePropertyVersion->m_nVersion : -1; }
int QvClass::GetVersionNum() const { return m_pPropertyVersion ? m_pPropertyVersion->m_nVersion : -1; }

void QvClass::RefreshVersion() {
  auto* native = QvPropertyVersion::ExactConstruct();
  ForEachNativeProperty([&](QvProperty* prop) {
    native->m_lVersionProps.push_back(prop);
    return true;
  });
  CollectNativeObjectProperties();
  Chain(m_pNativePropertyVersion, native);
  if (m_bNative) return;
  auto* script = QvPropertyVersion::ExactConstruct();
  // Set so that the clones die with the snapshot when Chain finds it equal to the head.
  script->m_bOwnsProps = true;
  ForEachDynamicProperty([&](QvProperty* prop) {
    if (QvObject* clone = prop->Clone()) script->m_lVersionProps.push_back(static_cast<QvProperty*>(clone));
    return true;
  });
  Chain(m_pPropertyVersion, script);
}

void QvClass::UpdateAllInstancesProperty() {
  // Instances get their values when a property is declared; what is left is the layout.
  if (m_bNative || !m_pPropertyVersion) return;
  // Offsets are renumbered first because the snapshot taken next records them and older versions
  // are re-aimed at them.
  QvObject::UpdateAllPropertiesOffset();
  RefreshVersion();
}

}  // namespace nsQV

// Ticking a tree of transform components beside a flat loop that composes the same placements
// over arrays in parent-first order: the gap is what the object tick costs per node. Attaching
// many children to one parent beside prepending to a plain intrusive list. And a chain 100,000
// deep built and torn down beside a plain parent-pointer chain: each link costs no more than
// the shorter of its two cycle-check walks.
#include <benchmark/benchmark.h>

#include "bench/support/QvBenchPairs.h"

#include <cmath>
#include <vector>

#include "Core/QvPropertyTypes.h"
#include "Core/Scene/QvTransformComponent.h"

using namespace nsQV;

namespace {

constexpr int kNodes = 10000;
constexpr int kDepth = 10;

// Parent of every node (-1 for the root), nodes in parent-first order, level sizes growing
// geometrically so that the deepest nodes sit kDepth - 1 links below the root.
std::vector<int> TreeShape() {
  const double branching = std::pow(double(kNodes), 1.0 / (kDepth - 1)) * 0.97;
  std::vector<int> sizes;
  int total = 0;
  for (int level = 0; level < kDepth; ++level) {
    const int size = level == kDepth - 1 ? kNodes - total : int(std::lround(std::pow(branching, level)));
    sizes.push_back(size);
    total += size;
  }
  std::vector<int> parents;
  int levelStart = 0;
  for (int level = 0; level < kDepth; ++level) {
    const int previousStart = levelStart - (level > 0 ? sizes[level - 1] : 0);
    for (int i = 0; i < sizes[level]; ++i) {
      parents.push_back(level == 0 ? -1 : previousStart + i % sizes[level - 1]);
    }
    levelStart += sizes[level];
  }
  return parents;
}

QuatTransform NodePlacement(int i) {
  QuatTransform t;
  t.Translation(float(i % 7) - 3.0f, float(i % 5) * 0.5f, 1.0f);
  t.Rotate(float(i % 11) * 3.0f, float(i % 13), 0.5f);
  t.UniformScale(1.0f + float(i % 3) * 0.01f);
  return t;
}

QvTransformComponent* NewNode() {
  static const bool started = [] {
    QvObject::GInitArrays();
    InitPropertyClasses();
    return true;
  }();
  (void)started;
  return static_cast<QvTransformComponent*>(CreateComponent("QvTransformComponent"));
}

// The tree's nodes, parent-first; the root first.
std::vector<QvTransformComponent*> MakeTree() {
  const std::vector<int> parents = TreeShape();
  std::vector<QvTransformComponent*> nodes;
  for (int i = 0; i < kNodes; ++i) {
    QvTransformComponent* node = NewNode();
    node->m_tmLocal = NodePlacement(i);
    if (parents[i] >= 0) nodes[parents[i]]->Attach(node);
    nodes.push_back(node);
  }
  return nodes;
}

void BM_TickTransformTree(benchmark::State& state) {
  static const std::vector<QvTransformComponent*> tree = MakeTree();
  for (auto _ : state) {
    tree[0]->Tick();
    benchmark::DoNotOptimize(tree.back()->GetWorldMatrix());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_TickTransformTree);

void BM_ComposePlacementArrays(benchmark::State& state) {
  const std::vector<int> parents = TreeShape();
  std::vector<QuatTransform> local(kNodes), world(kNodes);
  std::vector<Matrix4> matrices(kNodes);
  for (int i = 0; i < kNodes; ++i) local[i] = NodePlacement(i);
  for (auto _ : state) {
    for (int i = 0; i < kNodes; ++i) {
      if (parents[i] < 0) {
        world[i] = local[i];
      } else {
        Multiply(world[i], local[i], world[parents[i]]);
      }
      matrices[i] = world[i].ToMatrix4();
    }
    benchmark::DoNotOptimize(matrices.back());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ComposePlacementArrays);

// Attaching many children to one parent, as the holder of launched effects does.
constexpr int kSiblings = 1000;

void BM_AttachSiblings(benchmark::State& state) {
  std::vector<QvTransformComponent*> nodes;
  for (int i = 0; i <= kSiblings; ++i) nodes.push_back(NewNode());
  QvTransformComponent* parent = nodes[0];
  for (auto _ : state) {
    for (int i = 1; i <= kSiblings; ++i) parent->Attach(nodes[i]);
    state.PauseTiming();
    parent->ClearRelation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSiblings);
  parent->ClearRelation();
}
BENCHMARK(BM_AttachSiblings);

struct PlainNode {
  PlainNode* parent = nullptr;
  PlainNode* next = nullptr;
  PlainNode* children = nullptr;
};

void BM_PrependPlainSiblings(benchmark::State& state) {
  std::vector<PlainNode> nodes(kSiblings + 1);
  for (auto _ : state) {
    PlainNode& parent = nodes[0];
    for (int i = 1; i <= kSiblings; ++i) {
      nodes[i].next = parent.children;
      nodes[i].parent = &parent;
      parent.children = &nodes[i];
    }
    benchmark::DoNotOptimize(parent.children);
    state.PauseTiming();
    parent.children = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSiblings);
}
BENCHMARK(BM_PrependPlainSiblings);

constexpr int kChainDepth = 100000;

void BM_BuildAndTearDownDeepChain(benchmark::State& state) {
  std::vector<QvTransformComponent*> chain(kChainDepth);
  for (auto _ : state) {
    chain[0] = NewNode();
    for (int i = 1; i < kChainDepth; ++i) {
      chain[i] = NewNode();
      chain[i - 1]->Attach(chain[i]);
    }
    benchmark::DoNotOptimize(chain.back()->GetParent());
    for (QvTransformComponent* node : chain) ActrualDestroyObject(node);
  }
  state.SetItemsProcessed(state.iterations() * kChainDepth);
}
BENCHMARK(BM_BuildAndTearDownDeepChain)->Unit(benchmark::kMillisecond);

void BM_BuildAndTearDownPlainChain(benchmark::State& state) {
  std::vector<PlainNode*> chain(kChainDepth);
  for (auto _ : state) {
    chain[0] = new PlainNode;
    for (int i = 1; i < kChainDepth; ++i) {
      chain[i] = new PlainNode;
      chain[i]->parent = chain[i - 1];
      chain[i - 1]->children = chain[i];
    }
    benchmark::DoNotOptimize(chain.back()->parent);
    for (PlainNode* node : chain) delete node;
  }
  state.SetItemsProcessed(state.iterations() * kChainDepth);
}
BENCHMARK(BM_BuildAndTearDownPlainChain)->Unit(benchmark::kMillisecond);

}  // namespace

QV_BENCH_PAIR(BM_TickTransformTree, BM_ComposePlacementArrays);
QV_BENCH_PAIR(BM_AttachSiblings, BM_PrependPlainSiblings);

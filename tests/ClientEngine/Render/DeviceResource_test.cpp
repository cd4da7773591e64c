/*
 * Checks when a device resource does its GPU work, on which thread, and when the object itself is
 * deleted. A fake resource writes its calls into a log, so one object can be followed through
 * init, Release and the per-frame calls that delete parked objects, with and without a rendering
 * thread. Real vertex and index buffers then go through the same life on a headless GL view, where
 * a drawn pixel shows what the GPU copy holds. Thread ids and the pending list are process-wide,
 * so the first fixture sets the ids before each test and drains the list after it.
 */
#include "ClientEngine/Render/DeviceResource.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "support/GLTest.h"

namespace {

using namespace nsQV;

// Counts its GPU work and where it ran; tells its watcher when it is deleted.
struct SFakeLog {
  // Atomic because the rendering thread may write these four while the test's thread reads them.
  std::atomic<int> nInits{0};
  std::atomic<int> nReleases{0};
  std::atomic<int> nInitThread{0};
  std::atomic<int> nReleaseThread{0};
  bool bDeleted = false;
  // -1 means not deleted yet, so that 0 can stand for a deletion without any GPU release before
  // it.
  int nReleasesWhenDeleted = -1;
};

class FakeResource final : public QvDeviceResource {
 public:
  // With bNDM each init puts the object on the NDM list; bLeavesList = false makes its release
  // skip the removal.
  explicit FakeResource(SFakeLog& log, bool bNDM = false, bool bLeavesList = true)
      : m_Log(log), m_bNDM(bNDM), m_bLeavesList(bLeavesList) {}
  // Copies the release count at the moment of deletion, which lets a test prove that the GPU
  // release came first.
  ~FakeResource() override {
    m_Log.bDeleted = true;
    m_Log.nReleasesWhenDeleted = m_Log.nReleases;
  }
  void InitDeviceResourceImpl() override {
    if (m_bNDM) AddNDMResource(this);
    m_Log.nInitThread = OS_GetCurrentThreadID();
    ++m_Log.nInits;
  }
  void ReleaseDeviceResourceImpl() override {
    if (m_bNDM && m_bLeavesList) RemoveNDMResource(this);
    m_Log.nReleaseThread = OS_GetCurrentThreadID();
    ++m_Log.nReleases;
  }

 private:
  SFakeLog& m_Log;
  bool m_bNDM;
  bool m_bLeavesList;
};

class DeviceResourceTest : public ::testing::Test {
 protected:
  // Equal ids make this thread count as the rendering thread too, so GPU work runs in place until
  // a test starts a real one.
  void SetUp() override {
    g_nMainThreadID = OS_GetCurrentThreadID();
    g_nRenderingThreadID = g_nMainThreadID;
  }
  // The thread stops first, so the main side drains alone. Each call moves the list on by one
  // frame, so a freshly parked object takes two turns of the loop.
  void TearDown() override {
    StopRenderingThread();
    while (QvDeviceResource::HasPendingReleaseResource()) QvDeviceResource::ReleaseAllPreFramePendingResources();
  }
};

TEST_F(DeviceResourceTest, LastReleaseFreesTheGPUObjectAtOnceAndTheObjectTwoFramesLater) {
  SFakeLog log;
  FakeResource* pResource = new FakeResource(log);
  pResource->InitRenderResource();
  // Finds the resource initialised already and does nothing: nInits stays 1.
  pResource->InitRenderResource();
  EXPECT_EQ(log.nInits, 1);
  EXPECT_TRUE(pResource->IsInitialized());
  pResource->Release();
  EXPECT_EQ(log.nReleases, 1);
  EXPECT_FALSE(pResource->IsInitialized());
  EXPECT_TRUE(pResource->IsPendingRelease());
  EXPECT_TRUE(QvDeviceResource::HasPendingReleaseResource());
  // The first call only ages the parked object; the second, a frame later, deletes it.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EXPECT_FALSE(log.bDeleted);
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EXPECT_TRUE(log.bDeleted);
  EXPECT_FALSE(QvDeviceResource::HasPendingReleaseResource());
}

TEST_F(DeviceResourceTest, ReleaseCountsReferencesAndParksOnce) {
  SFakeLog log;
  FakeResource* pResource = new FakeResource(log);
  pResource->AddRef();
  pResource->Release();
  // A new object starts at 0 with its creator's reference implied: AddRef makes 1, Release makes
  // 0, and only a Release at 0 parks it.
  EXPECT_EQ(pResource->GetRefCount(), 0);
  EXPECT_FALSE(pResource->IsPendingRelease());
  pResource->Release();
  pResource->Release();  // already parked: nothing
  EXPECT_TRUE(pResource->IsPendingRelease());
  // Never initialised: no GPU release, still parked and deleted by frame.
  EXPECT_EQ(log.nReleases, 0);
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EXPECT_TRUE(log.bDeleted);
  QvDeviceResource::ReleaseAllPreFramePendingResources();
}

TEST_F(DeviceResourceTest, ReleasedOffTheMainThreadItGoesAtOnce) {
  SFakeLog log;
  FakeResource* pResource = new FakeResource(log);
  // The join also orders the write of the plain bDeleted before the read below.
  std::thread([pResource] { pResource->Release(); }).join();
  EXPECT_TRUE(log.bDeleted);
  EXPECT_FALSE(QvDeviceResource::HasPendingReleaseResource());
}

TEST_F(DeviceResourceTest, ResetWalksTheNDMListEvenWhenAMemberStaysOnIt) {
  SFakeLog stubborn, tidy;
  // A member that stays listed during its own release: a walk that waited for each one to remove
  // itself would not get past it.
  FakeResource* pStubborn = new FakeResource(stubborn, true, false);
  FakeResource* pTidy = new FakeResource(tidy, true);
  pStubborn->InitRenderResource();
  pTidy->InitRenderResource();
  QvDeviceResource::ReleaseAllNDMResources();
  EXPECT_EQ(stubborn.nReleases, 1);
  EXPECT_EQ(tidy.nReleases, 1);
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pStubborn));
  // pTidy took itself off in its release but is a member after the walk, because the recreate step
  // must find it to init it again.
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pTidy));
  QvDeviceResource::RecreateAllNDMResources();
  EXPECT_EQ(stubborn.nInits, 2);
  EXPECT_EQ(tidy.nInits, 2);
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pTidy));
  // Deleted without Release: nothing of it stays on the lists.
  delete pStubborn;
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pStubborn));
  pTidy->Release();
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pTidy));
}

// Stands in for the frame command: it carries out the waiting GPU releases on the thread that runs
// commands.
class FrameReleaseCmd final : public TRenderCommand<FrameReleaseCmd> {
 public:
  void Execute() { QvDeviceResource::ReleasePendingDeviceResources(); }
};

TEST_F(DeviceResourceTest, WithARenderingThreadTheGPUObjectGoesAtTheNextFrameAndTheObjectAfterIt) {
  ASSERT_TRUE(StartRenderingThread());
  SFakeLog log;
  FakeResource* pResource = new FakeResource(log);
  pResource->InitRenderResource();
  // Already true on the calling side, before the fence below shows that the init command has run.
  EXPECT_TRUE(pResource->IsInitialized());
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  EXPECT_EQ(log.nInits, 1);
  EXPECT_EQ(log.nInitThread, g_nRenderingThreadID);

  pResource->Release();
  g_renderCommandFence.BeginFence();
  g_renderCommandFence.Wait(0);
  EXPECT_EQ(log.nReleases, 0) << "the GPU release waits for the next frame command";
  // The frame: the main side deletes what two frames ago released, then queues the frame.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EnqueueRenderCommand<FrameReleaseCmd>();
  g_renderCommandFence.BeginFence();
  EXPECT_FALSE(log.bDeleted);
  g_renderCommandFence.Wait(0);
  EXPECT_EQ(log.nReleases, 1);
  EXPECT_EQ(log.nReleaseThread, g_nRenderingThreadID);
  // The second per-frame call since Release. By now the fence has shown the GPU release done, so
  // the object can go.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EXPECT_TRUE(log.bDeleted);
  EXPECT_EQ(log.nReleasesWhenDeleted, 1);
}

// Vertex buffers on the headless GL view.
class BufferResourceTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    g_nMainThreadID = OS_GetCurrentThreadID();
  }
  // The renderer goes while the GL view still exists. This also runs after the test that creates
  // no renderer.
  void TearDown() override {
    Renderer::DestoryRenderer();
    GLTest::TearDown();
  }

  // Draws the buffer's first three 2-float positions as a red triangle over black.
  void DrawTriangle(unsigned nBuffer) {
    if (!m_nProgram) m_nProgram = BuildProgram();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(m_nProgram);
    // Must be bound before glVertexAttribPointer, which records the buffer bound at that moment;
    // the null pointer is then offset 0 in it.
    glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
  }

  static GLuint BuildProgram() {
    const char* szVS = "attribute vec2 Position; void main() { gl_Position = vec4(Position, 0.0, 1.0); }";
    const char* szFS = "precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
    GLuint nProgram = glCreateProgram();
    for (GLenum nType : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
      GLuint nShader = glCreateShader(nType);
      const char* szSource = nType == GL_VERTEX_SHADER ? szVS : szFS;
      glShaderSource(nShader, 1, &szSource, nullptr);
      glCompileShader(nShader);
      glAttachShader(nProgram, nShader);
      // Only marks the shader: GL keeps it while it is attached to the program.
      glDeleteShader(nShader);
    }
    // Takes effect only at the next link, so it comes first; DrawTriangle relies on location 0.
    glBindAttribLocation(nProgram, 0, "Position");
    glLinkProgram(nProgram);
    return nProgram;
  }

  GLuint m_nProgram = 0;
};

// The long edge runs along x + y = 2, through the corner (1, 1), so the whole -1..1 clip square is
// covered and any pixel may be sampled.
const float kFullScreenTriangle[6] = {-1, -1, 3, -1, -1, 3};

GLint BufferParameter(unsigned nBuffer, GLenum nName) {
  // Stays -1 if the query fails, which matches no expected size or usage.
  GLint n = -1;
  glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, nName, &n);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return n;
}

TEST_F(BufferResourceTest, BuffersKeepACopyAndGoWithTheirLastRelease) {
  g_nRenderingThreadID = g_nMainThreadID;
  QvVBO* pStatic = new QvVBO(sizeof(kFullScreenTriangle), kFullScreenTriangle, false);
  // A null source with a size gives a zero-filled copy; byte 11, the last, is checked below.
  QvIBO* pZeros = new QvIBO(12, nullptr, true);
  QvVBO* pEmpty = new QvVBO(0, nullptr, false);
  EXPECT_EQ(pStatic->m_Data.GetSize(), sizeof(kFullScreenTriangle));
  EXPECT_EQ(memcmp(pStatic->m_Data.GetData(0), kFullScreenTriangle, sizeof(kFullScreenTriangle)), 0);
  ASSERT_EQ(pZeros->m_Data.GetSize(), 12u);
  EXPECT_EQ(pZeros->m_Data.GetData(0)[11], 0);
  EXPECT_FALSE(pEmpty->m_Data.HasData());

  pStatic->InitRenderResource();
  pZeros->InitRenderResource();
  ASSERT_TRUE(glIsBuffer(pStatic->m_nHandle));
  EXPECT_EQ(BufferParameter(pStatic->m_nHandle, GL_BUFFER_SIZE), static_cast<GLint>(sizeof(kFullScreenTriangle)));
  EXPECT_EQ(BufferParameter(pStatic->m_nHandle, GL_BUFFER_USAGE), GL_STATIC_DRAW);
  EXPECT_TRUE(glIsBuffer(pZeros->m_nHandle));
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pStatic));
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pZeros));
  DrawTriangle(pStatic->m_nHandle);
  EXPECT_EQ(qvtest::ReadPixel(80, 60), (qvtest::RGBA{255, 0, 0, 255}));

  // Copied now, since the checks after Release need the names the buffers had.
  const unsigned nStatic = pStatic->m_nHandle, nZeros = pZeros->m_nHandle;
  pStatic->Release();
  pZeros->Release();
  pEmpty->Release();
  EXPECT_FALSE(glIsBuffer(nStatic));
  EXPECT_FALSE(glIsBuffer(nZeros));
  EXPECT_FALSE(QvDeviceResource::IsNDMResource(pZeros));
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  EXPECT_FALSE(QvDeviceResource::HasPendingReleaseResource());
}

TEST_F(BufferResourceTest, ResetRebuildsDynamicBuffersFromTheirCopy) {
  DisplayMode mode;
  Renderer::CreateRenderer();
  ASSERT_TRUE(Renderer::Init(mode));
  QvVBO* pStatic = new QvVBO(sizeof(kFullScreenTriangle), kFullScreenTriangle, false);
  QvVBO* pDynamic = new QvVBO(sizeof(kFullScreenTriangle), kFullScreenTriangle, true);
  pStatic->InitRenderResource();
  pDynamic->InitRenderResource();
  const unsigned nStatic = pStatic->m_nHandle;
  // The GPU copy drifts from the CPU copy (as a map and unmap would leave it).
  const float kDegenerate[6] = {};
  glBindBuffer(GL_ARRAY_BUFFER, pDynamic->m_nHandle);
  // Six zeros put all three vertices at the origin, so the triangle has no area and the pixel
  // stays black. m_Data still holds the full-screen one.
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(kDegenerate), kDegenerate);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  DrawTriangle(pDynamic->m_nHandle);
  EXPECT_EQ(qvtest::ReadPixel(80, 60), (qvtest::RGBA{0, 0, 0, 255}));

  Renderer::Reset(g_DisplayMode.nWidth, g_DisplayMode.nHeight, nullptr, false, true);
  // A static buffer sits out the reset and keeps its handle; the dynamic one is rebuilt from
  // m_Data and draws red again.
  EXPECT_EQ(pStatic->m_nHandle, nStatic);
  EXPECT_TRUE(glIsBuffer(pDynamic->m_nHandle));
  EXPECT_EQ(BufferParameter(pDynamic->m_nHandle, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
  EXPECT_TRUE(QvDeviceResource::IsNDMResource(pDynamic));
  DrawTriangle(pDynamic->m_nHandle);
  EXPECT_EQ(qvtest::ReadPixel(80, 60), (qvtest::RGBA{255, 0, 0, 255}));
  DrawTriangle(pStatic->m_nHandle);
  EXPECT_EQ(qvtest::ReadPixel(80, 60), (qvtest::RGBA{255, 0, 0, 255}));
  pStatic->Release();
  pDynamic->Release();
  glDeleteProgram(m_nProgram);
}

}  // namespace

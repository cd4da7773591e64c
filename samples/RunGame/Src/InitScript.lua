-- RunGame, the sample game: a small lit scene (a crate, a ball, a bending skinned bar on a
-- checkered floor) under a camera and a directional light, with bloom on the view. The button in
-- the corner switches between a day and a night look of the scene, with a click and a burst of
-- sparks; every press counts, and the best count is kept in the documents folder from one run to the next. The text
-- at the top shows the presses, the best count and the seconds played. Music loops throughout.
local C, E = QvCore, QvClientEngine

local BEST_FILE = "Best.sav"
local FONT = "MiniHei.TTF"

-- The two looks of the scene the button switches between.
local LOOKS = {
  { name = "Day", clear = C.Color(0.16, 0.24, 0.4, 1), light = C.Color(1, 0.95, 0.85, 1), intensity = 0.75,
    ball = C.Vec3(1.6, 0.5, 0.4) },
  { name = "Night", clear = C.Color(0.03, 0.02, 0.08, 1), light = C.Color(0.5, 0.55, 1, 1), intensity = 0.45,
    ball = C.Vec3(-1.8, 0.5, 1.2) },
}

-- The best count saved by an earlier run, or 0.
local function LoadBest()
  local reader = C.QvBinFileReader()
  if not reader:LoadPrivateData(BEST_FILE) then return 0 end
  local v = C.Vec3(0, 0, 0)
  reader:Read(v, 1)
  return math.floor(v.x)
end

local function SaveBest(best)
  local writer = C.QvBinFileWriter()
  writer:Write(C.Vec3(best, 0, 0), 1)
  if not writer:DumpPrivateData(BEST_FILE) then C.ERR("Cannot save the best count to " .. BEST_FILE) end
end

-- A component of the root under its own name; the root ticks it, and it draws itself.
local function AddComponent(owner, class, name)
  local component = C.CreateComponent(class)
  component:SetName(name)
  owner:AddObjectComponent(component)
  return component
end

local function StaticMesh(owner, name, mesh, position)
  local component = AddComponent(owner, "StaticMeshComp", name)
  if not component:Create(mesh) then C.ERR("No mesh " .. mesh) end
  component.m_tmLocal.trans = position
  return component
end

Dad = {}

function Dad:Create()
  local owner = self.gameObject
  local renderer = E.GetRenderer()
  self.view = renderer:GetDefaultRenderView()
  -- Bloom reads the scene from a texture: the view draws into a frame buffer of its size, which
  -- the bloom pass then blends onto the screen.
  local width, height = self.view:GetWidth(), self.view:GetHeight()
  self.frameBuffer = E.CreateFrameBuffer()
  self.frameBuffer:AttachRenderTarget(
    renderer:RequireRenderTarget(width, height, E.DEFMT_A8R8G8B8, E.RT_RENDERTARGET, true),
    renderer:RequireRenderTarget(width, height, E.DEFMT_D16, E.RT_DEPTHSTENCIL, false))
  self.view:AttachFrameBuffer(self.frameBuffer)
  self.view:EnableBloom(true)

  self.camera = AddComponent(owner, "Camera", "Camera")
  self.view:AttachCamera(self.camera)
  self.camera:SetProjParam(0.9, width / height, 0.1, 100, true)
  self.camera:Lookat(C.Vec3(0, 0.6, 0), C.Vec3(0, 3.2, 7))

  self.light = E.DirLight()
  self.light.Dir = C.Vec3(-0.4, -1, -0.5)

  -- The generated plane stands in the xy plane: a quarter turn about x lays it down.
  StaticMesh(owner, "Floor", "Meshes/Floor.mesh", C.Vec3(0, 0, 0)).m_tmLocal.rotate = C.Quat(-0.7071068, 0, 0, 0.7071068)
  self.crate = StaticMesh(owner, "Crate", "Meshes/Crate.mesh", C.Vec3(-0.6, 0.5, -0.6))
  self.ball = StaticMesh(owner, "Ball", "Meshes/Ball.mesh", LOOKS[1].ball)

  self.bar = AddComponent(owner, "SkinAnimComponent", "Bar")
  self.bar:AttachSkinMesh(E.LoadSkinMesh("Meshes/Bar.skin"))
  self.bar.m_tmLocal.trans = C.Vec3(0.4, 1.6, -1.4)
  self.bar:ApplySequence("Anims/Bend.seq", 1000000, 0, 1, true)

  self.font = E.QvFont_LoadFont(FONT)
  self.look, self.presses, self.best, self.time = 1, 0, LoadBest(), 0
  g_Game = self
  E.PlayMusic("Music/Theme.ogg", -1)
  self:ApplyLook()
  self.bar:Play(E.AS_PLAY)

  E.SetUIResolution(480, 320)
  self.screen = E.LoadUIElement("UI/Main.ui")
  E.ActiveUIElement(self.screen, true)
  E.ListenUIEvent(E.UIMouseLeftPress, "Switch", "OnSwitch", false)
end

function Dad:ApplyLook()
  local look = LOOKS[self.look]
  self.view:SetClearColor(look.clear)
  self.light.Color = look.light
  self.light.Intensity = look.intensity
  self.ball.m_tmLocal.trans = look.ball
end

-- The button was pressed: the other look, a click, sparks, and one more press.
function Dad:Switch()
  self.look = 3 - self.look
  self.presses = self.presses + 1
  if self.presses > self.best then
    self.best = self.presses
    SaveBest(self.best)
  end
  E.PlaySound("Sounds/Click.wav")
  self:ApplyLook()
  -- A burst of sparks over the ball.
  local at, ball = C.QuatTransform(), LOOKS[self.look].ball
  at.trans = C.Vec3(ball.x, ball.y + 0.6, ball.z)
  E.LaunchParticle("Particles/Sparks.prt", at, nil)
end

function Dad:Tick()
  self.time = self.time + C.GetFrameTime()
  local angle = self.time * 0.8
  self.crate.m_tmLocal.rotate = C.Quat(0, math.sin(angle / 2), 0, math.cos(angle / 2))
  self.view:AttachLight(self.light)
  self.view:Draw(self.bar)  -- a skinned component draws through the view, which builds its bones
  if self.font then
    self.font:PrintTextA(string.format("%s  presses %d  best %d  %.1f s", LOOKS[self.look].name, self.presses,
      self.best, self.time), 28, 16, 12, C.Color(1, 1, 1, 1))
    self.font:PrintTextA("Switch", 28, 786, 548, C.Color(0.1, 0.1, 0.1, 1))
  end
end

function Dad:Destroy()
  if self.screen then E.UnLoadUIElement(self.screen) end
end

-- The user interface calls listeners by name, with the element's name and whether the touch was
-- inside it.
function OnSwitch(name, inside)
  if inside and g_Game then g_Game:Switch() end
end

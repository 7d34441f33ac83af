// The process-wide game object: window, device, scenes and frame function.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "Device.h"
#include "Restore.h"
#include "Gdi.h"
#include "WinTypes.h"
#include "Window.h"

// A scene: drawn and updated once per frame by the tasks its registration
// adds.
class CScene {
 public:
  virtual ~CScene() = default;
  virtual void Draw() = 0;
  virtual void Update() = 0;
};

// One entry of a task list; it runs while its gate (the device state) is 0.
struct Task {
  std::wstring name;
  std::function<void()> call;
  int* gate = nullptr;
};
using TaskList = std::list<Task>;

struct SceneTable {
  TaskList updateTasks;
  TaskList drawTasks;
  std::unordered_map<std::wstring, std::shared_ptr<CScene>> scenes;
  int* gate = nullptr;
};

bool AddTask(int* gate, TaskList& list, const std::wstring& name, const std::function<void()>& call);
// Runs every task whose gate is open; false as soon as a gate reads 2.
bool RunTasks(TaskList& list);
bool RegisterScene(SceneTable& table, const std::wstring& name, const std::shared_ptr<CScene>& scene);

class CGame {
 public:
  CGame() = default;
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  bool Create(HICON icon, const std::wstring& title, int width, int height, bool windowed, HICON iconSmall);
  bool ToggleFullscreen();
  bool ResizeWindow(UINT width, UINT height);
  void SetResetCallback(const std::function<bool()>& callback);
  bool OnLostDevice();
  bool OnResetDevice();
  bool LoseAndReset();
  bool Frame();
  bool LoadTexture(const std::wstring& name, const std::wstring& file);
  // Renders text into a texture cached under `key`, once: a key already
  // cached answers false and keeps its rendering. `fontHeight` is negative
  // pixels (a character height).
  bool CreateTextTexture(const std::wstring& key, const std::wstring& text, LONG fontHeight, D3DCOLOR outline,
                         D3DCOLOR fill, D3DCOLOR background);
  bool CreateTextTextureFromFont(const std::wstring& key, const std::wstring& text, const LOGFONTW& font,
                                 D3DCOLOR outline, D3DCOLOR fill, D3DCOLOR background);

  // Destroyed in reverse order: the reset callback, the text textures, the
  // device, the scenes, the frame function and the name.
  HWND hwnd = nullptr;
  MSG msg{};
  std::wstring name;
  std::function<bool()> frame;
  SceneTable scenes;
  CDevice device;
  std::unordered_map<std::wstring, std::shared_ptr<CRestore>> textTextures;
  std::function<bool()> resetCallback;
};

// The main window's class and window; finding a running instance of the
// same game brings that one forward and fails.
bool CreateAppWindow(const std::wstring& name, CGame& game, HICON icon, HICON iconSmall);

CGame& GetGame();

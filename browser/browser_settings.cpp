/*
 * Holds one settings object that callers share by reference, so resetting it or changing a
 * procedure is seen through references taken earlier.
 */
#include "browser/browser_settings.h"

#include <utility>

#include "console/console.h"

namespace browser {
namespace {

BrowserSettings StartSettings() {
  BrowserSettings start;
  start.key_reader = [] { return console::ReadKeyCode(); };
  return start;
}

}  // namespace

BrowserSettings& Settings() {
  static BrowserSettings settings = StartSettings();
  return settings;
}

void InitBrowser() { Settings() = StartSettings(); }

void EnableBrowserMouse() {
  // Without a mouse nothing changes: the current key reader stays and browser_mouse keeps its
  // value.
  if (!console::MousePresent()) return;
  BrowserSettings& s = Settings();
  s.key_reader = [] { return console::ReadKeyOrClick(); };
  console::SetMouseEvents(true);
  s.browser_mouse = true;
}

void SetBrowserFilter(FilterProc filter) { Settings().filter = std::move(filter); }
void ClearBrowserFilter() { Settings().filter = nullptr; }
bool BrowserFiltering() { return static_cast<bool>(Settings().filter); }

}  // namespace browser

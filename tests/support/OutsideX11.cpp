#include "OutsideX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace outsidex11 {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using Connection = std::unique_ptr<Display, DisplayCloser>;

Connection Open() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver && std::strcmp(driver, "x11") != 0) return nullptr;
  if (!std::getenv("DISPLAY")) return nullptr;
  return Connection(XOpenDisplay(nullptr));
}

// Errors of the requests made while it lives are swallowed: the windows
// walked are other programs', and any of them may be destroyed between the
// request that listed it and the one that asks about it (a player that
// exits while the tree is walked). Xlib's default handler would end the
// test on that BadWindow; each caller checks what it got back instead.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d) {
    XSync(d_, False);  // earlier requests' errors are not this trap's
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~ErrorTrap() {
    XSync(d_, False);  // every error of the trapped requests has come in
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* d_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

bool PidOf(Display* d, ::Window w, Atom pidAtom, pid_t& pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success) {
    return false;
  }
  const bool ok = data && type == XA_CARDINAL && format == 32 && count == 1;
  if (ok) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return ok;
}

// The first mapped window below `w` (or `w` itself) that names `pid`.
::Window FindViewable(Display* d, ::Window w, Atom pidAtom, pid_t pid) {
  pid_t owner = 0;
  XWindowAttributes attrs;
  if (PidOf(d, w, pidAtom, owner) && owner == pid && XGetWindowAttributes(d, w, &attrs) &&
      attrs.map_state == IsViewable) {
    return w;
  }
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = FindViewable(d, children[i], pidAtom, pid);
  if (children) XFree(children);
  return found;
}

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

}  // namespace

bool Available() { return Open() != nullptr; }

bool WarpPointer(int x, int y) {
  Connection d = Open();
  if (!d) return false;
  XWarpPointer(d.get(), None, DefaultRootWindow(d.get()), 0, 0, 0, 0, x, y);
  XSync(d.get(), False);
  return true;
}

unsigned long MappedWindowOf(Display* d, pid_t pid) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  const ErrorTrap trap(d);
  return FindViewable(d, DefaultRootWindow(d), pidAtom, pid);
}

bool CaptureWindowOf(pid_t pid, Picture& out) {
  Connection d = Open();
  if (!d) return false;
  const Atom pidAtom = XInternAtom(d.get(), "_NET_WM_PID", True);
  if (pidAtom == None) return false;
  const ErrorTrap trap(d.get());
  const ::Window w = FindViewable(d.get(), DefaultRootWindow(d.get()), pidAtom, pid);
  XWindowAttributes attrs;
  if (!w || !XGetWindowAttributes(d.get(), w, &attrs)) return false;
  XImage* image = XGetImage(d.get(), w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return false;
  out.width = attrs.width;
  out.height = attrs.height;
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask), bs = Shift(image->blue_mask);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const std::uint32_t r = (p & image->red_mask) >> rs, g = (p & image->green_mask) >> gs,
                          b = (p & image->blue_mask) >> bs;
      out.rgb[static_cast<std::size_t>(y) * out.width + x] = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace outsidex11

// A way into the device wrapper's texture table for tests that need a state
// none of its operations makes: a texture of another format under a name,
// a name missing from the textures alone.
#pragma once

#include <utility>

#include "Device.h"

struct CDeviceTestAccess {
  // Runs `edit` on the table; the tables then have a new generation, as
  // after every change the device makes, so no kept lookup hands out what
  // the edit took away.
  template <class Edit>
  static void EditTextures(CDevice& device, Edit&& edit) {
    struct Changed {
      CDevice& device;
      ~Changed() { device.TablesChanged(); }
    } changed{device};
    std::forward<Edit>(edit)(device.textures_);
  }
};

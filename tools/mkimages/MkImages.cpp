// orvo_mkimages OUTPUT_DIR
//
// Draws the demo game's pictures and writes them below OUTPUT_DIR, keeping
// their folders ("Default/close.dds" becomes OUTPUT_DIR/Default/close.dds).
// Everything is drawn here from simple shapes, so the build needs no image
// files, and the same build always writes the same bytes. A word with a
// letter the pixel font cannot draw fails the run, and with it the build.
#include <cstdio>
#include <string>

#include "Art.h"
#include "Generate.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvo_mkimages OUTPUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!mkimages::WriteImages(argv[1], mkimages::AllImages(), error)) {
    std::fprintf(stderr, "orvo_mkimages: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

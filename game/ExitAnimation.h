// The running exit animation of the current block: whether it runs, the
// snapshot fade of the new picture and where it is drawn, and the channels'
// volume fades.
#pragma once

#include <vector>

#include "FloatPoint.h"
#include "Overlays.h"
#include "Tween.h"

struct ExitAnimation {
  bool exitAnimation = false;
  Tween channelFade[3];
  // The top-left corners of the block's position images in the snapshot;
  // the fade is drawn after the image at the last of them.
  std::vector<FloatPoint> layerPoints;
  CFade transitionFade;

  // The animation ended with its block; the snapshot fade and the channel
  // fades are set up anew when the next one starts.
  void ResetForBlock() {
    exitAnimation = false;
    layerPoints.clear();
  }
};

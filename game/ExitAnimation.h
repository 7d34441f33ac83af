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

  // Whether the snapshot fade is drawn right above `quad`: it stands at the
  // last layer point while the animation runs.
  bool FadeAbove(const CQuad& quad) const {
    if (!exitAnimation || layerPoints.empty()) return false;
    float c[8];
    quad.GetScreenCorners(c);
    return c[0] == layerPoints.back().x && c[1] == layerPoints.back().y;
  }
  // The animation ended with its block; the snapshot fade and the channel
  // fades are set up anew when the next one starts.
  void ResetForBlock() {
    exitAnimation = false;
    layerPoints.clear();
  }
};

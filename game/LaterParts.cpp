// The options panel's operations in the small form the game scene needs
// while the panel has no controls: it never opens.
#include "Title.h"

void CTitle::BuildOptionsPanel() {}
void CTitle::UpdateOptionsPanel(FloatPoint) {}

#include "Title.h"
void CTitle::UpdateButtonSkins(FloatPoint) {}
bool CTitle::RunButtonCommand(FloatPoint) { return false; }

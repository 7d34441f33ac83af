#include "Title.h"
void CTitle::Draw() {}
void CTitle::DrawOptionsPanel() {}

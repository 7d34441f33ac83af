#include "Title.h"
void CTitle::UpdateTweens() {}

#include "Title.h"
bool CTitle::HandleAdvance() { return false; }

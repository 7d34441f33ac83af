#include "Title.h"
void CTitle::BuildBlock() {}
void CTitle::ClearBlock(std::int32_t) {}
void CTitle::BuildBlockOnce() {}

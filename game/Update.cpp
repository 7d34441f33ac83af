#include "Title.h"
void CTitle::Update() {}

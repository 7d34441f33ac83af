#include "Title.h"
void CTitle::RefreshLayout() {}

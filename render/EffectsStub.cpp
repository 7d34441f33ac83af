#include "Effects.h"

// Placeholder until the effect compiler is built: a device without effects
// draws through the fixed-function stages, so creation goes on.
bool CompileShaders(CDevice&) { return true; }

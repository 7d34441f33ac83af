// Run-time compilation of the effects in Res.pac, the last step of device
// creation.
#pragma once

class CDevice;

bool CompileShaders(CDevice& device);

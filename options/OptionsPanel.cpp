#include "OptionsPanel.h"

// Every value starts as its member initialiser says; the controls are made
// by the scene's initialisation.
OptionsPanel::OptionsPanel() = default;

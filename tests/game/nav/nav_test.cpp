// Block references and the rules that pick the next block.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

}  // namespace

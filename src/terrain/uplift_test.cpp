#include "terrain/uplift.h"
#include <gtest/gtest.h>
namespace zelvo { namespace { TEST(Uplift, Placeholder) {} } }

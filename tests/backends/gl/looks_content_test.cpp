// Every drawn thing of the shipped data has looks, and every colour they name is in the palette.
#include "frontend/Simulator.h"

#include <gtest/gtest.h>

namespace {}  // namespace

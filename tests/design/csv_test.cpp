#include <gtest/gtest.h>

#include "kicad/kicad.hpp"

TEST(CSV, Placeholder) { EXPECT_EQ(kicad::parseCSV("a,b\n").size(), 1u); }

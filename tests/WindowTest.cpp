/*
 * Passes as soon as it builds with Unit1.h and runs.
 */
#include "Unit1.h"

#include <gtest/gtest.h>

TEST(Window, Placeholder) { EXPECT_TRUE(true); }

/*
 * Pins the byte sizes of four image kinds as literals, so a changed constant fails.
 */
#include <gtest/gtest.h>

#include <zelk/zelk.hpp>

TEST(Constants, ImageSizes) {
  EXPECT_EQ(zelk::Vorn_Constants::ZelkUCSize, 244016);
  EXPECT_EQ(zelk::Vorn_Constants::ZelkFCSize, 469704);
  EXPECT_EQ(zelk::Vorn_Constants::ZelkTrajSize, 7357960);
  EXPECT_EQ(zelk::Vorn_Constants::ZelkCamSize, 1062920);
}

/*
 * Checks only that the block reply header compiles and a test runs.
 */
#include "protocol/block_reply.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { SUCCEED(); }

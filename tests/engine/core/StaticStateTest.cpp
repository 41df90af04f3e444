/*
 * Two resets registered by macro and one registered at run time leave traces in file-level
 * variables, which the test clears and then reads after each of two ResetAll calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/StaticState.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

std::string g_order;
int g_late = 0;
KZ9_STATIC_RESET(StaticStateTestFirst) { g_order += "1"; }
KZ9_STATIC_RESET(StaticStateTestSecond) { g_order += "2"; }

TEST(StaticStateReset, RunsEveryResetInRegistrationOrder) {
    g_order.clear();
    g_late = 0;
    // Another registration would raise g_late by two per ResetAll and break the count.
    static bool registered = false;  // once per process, also under --gtest_repeat
    if (!std::exchange(registered, true))
        StaticState::Register("late", [] { ++g_late; });  // registered after start-up, still reset
    StaticState::ResetAll();
    EXPECT_EQ(g_order, "12");
    EXPECT_EQ(g_late, 1);
    StaticState::ResetAll();
    EXPECT_EQ(g_order, "1212");
    EXPECT_EQ(g_late, 2);
}

}  // namespace
}  // namespace kz9::test

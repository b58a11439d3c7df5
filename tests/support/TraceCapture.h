// SPDX-License-Identifier: GPL-3.0-or-later
// What the layer's debug trace says about a statement. The layer reads
// AUDIOTOOLS_DEBUG once per process, so the statement runs in a fresh start
// of the test program (a death test in the "threadsafe" style, which starts
// it again and runs the test up to the statement) with the setting given.
// Only the trace of the statement itself should match: the test's code
// before it runs in that fresh start too.
#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Expects what `statement` writes to stderr under AUDIOTOOLS_DEBUG=`areas`
// to match `matcher`. The setting is this process's again afterwards.
#define EXPECT_TRACE(areas, statement, matcher)                      \
  do {                                                               \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                  \
    const ScopedEnvironment traceSetting("AUDIOTOOLS_DEBUG", areas); \
    EXPECT_EXIT(                                                     \
        {                                                            \
          statement;                                                 \
          std::fflush(stderr);                                       \
          std::_Exit(0);                                             \
        },                                                           \
        ::testing::ExitedWithCode(0), matcher);                      \
  } while (false)

// SPDX-License-Identifier: GPL-3.0-or-later
// A module for the loader's tests: one function and one variable exported.
// The answer tells builds apart: 42 unless TEST_MODULE_ANSWER says otherwise.
#ifndef TEST_MODULE_ANSWER
#define TEST_MODULE_ANSWER 42
#endif
extern "C" __attribute__((visibility("default"))) int TestModuleAnswer() { return TEST_MODULE_ANSWER; }
extern "C" {
__attribute__((visibility("default"))) int TestModuleCounter = 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The tests ask for allocations that cannot be met and expect a null
// result, as a build without sanitizers gives; the sanitizers' allocators
// otherwise stop the process there.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

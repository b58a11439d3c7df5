# SPDX-License-Identifier: GPL-3.0-or-later
fuzz_target(convert conversion dshow_system wavdest_resource)
target_compile_definitions(fuzz_convert PRIVATE WAVDEST_MODULE_FILE="$<TARGET_FILE:wavdest>")

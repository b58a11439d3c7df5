// SPDX-License-Identifier: GPL-3.0-or-later
// A library for LD_PRELOAD that makes every file system look like one
// without unnamed files: opening with O_TMPFILE fails with EOPNOTSUPP, as
// it does on such a file system, and every other open goes through as it
// would. For the tests of what a program killed while writing leaves there.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

template <typename Open>
Open Next(const char* name) {
  return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
}

bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || Unnamed(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  return next(folder, path, flags, mode);
}

}  // extern "C"

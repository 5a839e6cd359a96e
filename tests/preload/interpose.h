/* What the preloaded libraries (fail_calls.c, record_calls.c) share in
   standing in for a C library call. */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

/* `real`: the C library's own `name`, looked up once. */
#define REAL(name) static __typeof__(name)* real; if (!real) real = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* `mode`: the mode argument of an open, when it has one. */
#define OPEN_MODE(flags, last)                            \
  mode_t mode = 0;                                        \
  if ((flags) & (O_CREAT | __O_TMPFILE)) {                \
    va_list args;                                         \
    va_start(args, last);                                 \
    mode = va_arg(args, mode_t);                          \
    va_end(args);                                         \
  }

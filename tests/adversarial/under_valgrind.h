// RUNNING_ON_VALGRIND, from valgrind's header where it is installed, else 0:
// tests that cannot hold under valgrind's emulation ask it.
#ifndef VANTREL_TESTS_ADVERSARIAL_UNDER_VALGRIND_H
#define VANTREL_TESTS_ADVERSARIAL_UNDER_VALGRIND_H

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#endif
#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#endif

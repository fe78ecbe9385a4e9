// Compiler and platform definitions lwIP needs from the firmware.
#pragma once

#include <stdint.h>
#include <stddef.h>
#include <sys/types.h>  // ssize_t, which the netconn API uses

#define LWIP_NO_UNISTD_H 1
#define LWIP_PROVIDE_ERRNO 1
#define LWIP_TIMEVAL_PRIVATE 0
#define LWIP_RAND() ((u32_t)lwip_port_rand())
#define LWIP_PLATFORM_DIAG(x) \
  do { lwip_port_diag x; } while (0)
#define LWIP_PLATFORM_ASSERT(msg) lwip_port_assert((msg), __FILE__, __LINE__)

#ifdef __cplusplus
extern "C" {
#endif

// Provided by the system port: random numbers from the hardware generator,
// diagnostics to the log, and assertions into the crash report.
uint32_t lwip_port_rand(void);
void lwip_port_diag(const char *format, ...);
void lwip_port_assert(const char *message, const char *file, int line) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

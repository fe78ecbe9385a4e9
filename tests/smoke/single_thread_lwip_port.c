// A single-threaded stand-in for lwIP's system port, enough to initialise
// the stack's core in a plain test process without the kernel. The
// firmware's own port (over the core runtime) lives in targets/t3x/lwip.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "lwip/sys.h"

void sys_init(void) {}
u32_t sys_now(void) { return 0; }
sys_prot_t sys_arch_protect(void) { return 1; }
void sys_arch_unprotect(sys_prot_t level) { (void)level; }

// lwIP's heap is the firmware's (lwipopts.h); here the process's own.
void *memmgr_malloc(size_t size) { return calloc(1, size); }
void memmgr_free(void *pointer) { free(pointer); }
void *memmgr_calloc(size_t count, size_t size) { return calloc(count, size); }

uint32_t lwip_port_rand(void) { return 4; }
void lwip_port_diag(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}
void lwip_port_assert(const char *message, const char *file, int line) {
  fprintf(stderr, "lwIP assertion \"%s\" at %s:%d\n", message, file, line);
  abort();
}

// The tcpip thread's primitives are linked in but never used here: the test
// drives the core directly from one thread. Calling one is a test bug.
static void not_in_this_test(const char *what) {
  fprintf(stderr, "single-thread lwIP port: %s is not available\n", what);
  abort();
}
err_t sys_mutex_new(sys_mutex_t *mutex) { (void)mutex; return ERR_OK; }
void sys_mutex_lock(sys_mutex_t *mutex) { (void)mutex; }
void sys_mutex_unlock(sys_mutex_t *mutex) { (void)mutex; }
void sys_mutex_free(sys_mutex_t *mutex) { (void)mutex; }
err_t sys_mbox_new(sys_mbox_t *mbox, int size) { (void)mbox; (void)size; not_in_this_test("sys_mbox_new"); return ERR_MEM; }
void sys_mbox_post(sys_mbox_t *mbox, void *msg) { (void)mbox; (void)msg; not_in_this_test("sys_mbox_post"); }
err_t sys_mbox_trypost(sys_mbox_t *mbox, void *msg) { (void)mbox; (void)msg; not_in_this_test("sys_mbox_trypost"); return ERR_MEM; }
err_t sys_mbox_trypost_fromisr(sys_mbox_t *mbox, void *msg) { return sys_mbox_trypost(mbox, msg); }
u32_t sys_arch_mbox_fetch(sys_mbox_t *mbox, void **msg, u32_t timeout) { (void)mbox; (void)msg; (void)timeout; not_in_this_test("sys_arch_mbox_fetch"); return SYS_ARCH_TIMEOUT; }
u32_t sys_arch_mbox_tryfetch(sys_mbox_t *mbox, void **msg) { return sys_arch_mbox_fetch(mbox, msg, 1); }
void sys_mbox_free(sys_mbox_t *mbox) { (void)mbox; }
sys_thread_t sys_thread_new(const char *name, lwip_thread_fn thread, void *arg, int stacksize, int prio) {
  (void)name; (void)thread; (void)arg; (void)stacksize; (void)prio;
  not_in_this_test("sys_thread_new");
  return NULL;
}
err_t sys_sem_new(sys_sem_t *sem, u8_t count) { (void)sem; (void)count; not_in_this_test("sys_sem_new"); return ERR_MEM; }
void sys_sem_signal(sys_sem_t *sem) { (void)sem; not_in_this_test("sys_sem_signal"); }
u32_t sys_arch_sem_wait(sys_sem_t *sem, u32_t timeout) { (void)sem; (void)timeout; not_in_this_test("sys_arch_sem_wait"); return SYS_ARCH_TIMEOUT; }
void sys_sem_free(sys_sem_t *sem) { (void)sem; }

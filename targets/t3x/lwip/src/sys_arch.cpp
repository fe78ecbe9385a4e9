// lwIP's operating-system layer over the core runtime: protection, mutexes,
// semaphores, mailboxes, threads and the millisecond clock.
//
// Every lwIP object is a core-runtime object held in a one-word cell. The
// protection is a recursive mutex rather than an interrupt mask, so lwIP's
// nested protection in one thread does not block and no protected region may
// run in an interrupt.
#include "lwip/sys.h"

#include "lwip/err.h"
#include "lwip/stats.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"

// The record is the thread's context, so it must outlive sys_thread_new. It stays on the heap
// until thread_state_changed frees it, and a sys_thread_t is valid no longer than that.
struct sys_thread_record {
  VunoThread *thread;
  lwip_thread_fn function;
  void *argument;
};

// One lock serves every protected region of lwIP. It stays null until sys_init, which must
// therefore run before the first sys_arch_protect.
VunoMutex *lwip_protect_mutex = nullptr;

namespace {

// lwIP's own threads never return; one that does ends like any finished
// thread, and once "Init" has stopped it its record and thread go too.
void thread_state_changed(VunoThread *thread, VunoThreadState state, void *context) {
  // Earlier states must leave the record alone, because sys_thread_wrapper still reads it while
  // the thread starts.
  if (state != VunoThreadStateStopped) return;
  vuno_thread_free(thread);
  memmgr_free(context);
}

int32_t sys_thread_wrapper(void *context) {
  sys_thread_record *record = static_cast<sys_thread_record *>(context);
  record->function(record->argument);
  return 0;
}

}  // namespace

extern "C" {

void sys_init(void) {
  // A second call would replace a mutex that another thread may be holding.
  vuno_check(lwip_protect_mutex == nullptr);
  lwip_protect_mutex = vuno_mutex_alloc(VunoMutexTypeRecursive);
}

u32_t sys_now(void) { return vuno_get_tick(); }

sys_prot_t sys_arch_protect(void) {
  // The acquire runs inside the check, so vuno_check has to evaluate its argument in every build.
  vuno_check(vuno_mutex_acquire(lwip_protect_mutex, VunoWaitForever) == VunoStatusOk);
  // The level carries no information, because the recursive mutex counts the nesting itself. After
  // two protects, other threads get in only at the second unprotect.
  return 1;
}

void sys_arch_unprotect(sys_prot_t level) {
  (void)level;
  vuno_check(vuno_mutex_release(lwip_protect_mutex) == VunoStatusOk);
}

// ---- Mutexes ----

err_t sys_mutex_new(sys_mutex_t *mutex) {
  // The cell must be null on entry, or the mutex it holds would be lost.
  vuno_check(mutex != nullptr && mutex->mutex == nullptr);
  mutex->mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
  SYS_STATS_INC_USED(mutex);
  return ERR_OK;
}

void sys_mutex_lock(sys_mutex_t *mutex) {
  vuno_check(mutex != nullptr && mutex->mutex != nullptr);
  vuno_check(vuno_mutex_acquire(mutex->mutex, VunoWaitForever) == VunoStatusOk);
}

void sys_mutex_unlock(sys_mutex_t *mutex) {
  vuno_check(mutex != nullptr && mutex->mutex != nullptr);
  vuno_check(vuno_mutex_release(mutex->mutex) == VunoStatusOk);
}

void sys_mutex_free(sys_mutex_t *mutex) {
  vuno_check(mutex != nullptr && mutex->mutex != nullptr);
  vuno_mutex_free(mutex->mutex);
  // With null in the cell sys_mutex_valid reports false, and sys_mutex_new accepts the cell again.
  mutex->mutex = nullptr;
  // The argument is a field path inside lwIP's statistics structure, not the parameter of the same
  // name.
  SYS_STATS_DEC(mutex.used);
}

// ---- Semaphores (netconn's completion signals) ----

err_t sys_sem_new(sys_sem_t *sem, u8_t count) {
  vuno_check(sem != nullptr && count <= 1);
  // The maximum is 1 and count is the starting value. From 0, two signals before any wait let one
  // wait through, and the next one blocks.
  sem->semaphore = vuno_semaphore_alloc(1, count);
  SYS_STATS_INC_USED(sem);
  return ERR_OK;
}

void sys_sem_signal(sys_sem_t *sem) {
  vuno_check(sem != nullptr && sem->semaphore != nullptr);
  // A binary semaphore already signalled stays signalled.
  (void)vuno_semaphore_release(sem->semaphore);
}

u32_t sys_arch_sem_wait(sys_sem_t *sem, u32_t timeout) {
  vuno_check(sem != nullptr && sem->semaphore != nullptr);
  // For lwIP a timeout of 0 means no limit, while the runtime takes 0 as no waiting at all, so
  // this case needs its own call.
  if (timeout == 0) {
    vuno_check(vuno_semaphore_acquire(sem->semaphore, VunoWaitForever) == VunoStatusOk);
    return 1;
  }
  const VunoStatus status = vuno_semaphore_acquire(sem->semaphore, timeout);
  if (status == VunoStatusOk) return 1;
  if (status != VunoStatusErrorTimeout) vuno_crash("sys_arch_sem_wait: unexpected error");
  return SYS_ARCH_TIMEOUT;
}

void sys_sem_free(sys_sem_t *sem) {
  vuno_check(sem != nullptr && sem->semaphore != nullptr);
  vuno_semaphore_free(sem->semaphore);
  sem->semaphore = nullptr;
  SYS_STATS_DEC(sem.used);
}

// ---- Mailboxes ----

err_t sys_mbox_new(sys_mbox_t *mbox, int size) {
  vuno_check(mbox != nullptr && size > 0);
  // Each slot holds one pointer, so a message must stay valid until its receiver has finished with
  // it.
  mbox->queue = vuno_message_queue_alloc(static_cast<uint32_t>(size), sizeof(void *));
  SYS_STATS_INC_USED(mbox);
  return ERR_OK;
}

void sys_mbox_post(sys_mbox_t *mbox, void *msg) {
  vuno_check(mbox != nullptr && mbox->queue != nullptr);
  // This blocks while the mailbox is full, so the thread that empties the mailbox must not post to
  // it this way.
  vuno_check(vuno_message_queue_put(mbox->queue, &msg, VunoWaitForever) == VunoStatusOk);
}

err_t sys_mbox_trypost(sys_mbox_t *mbox, void *msg) {
  vuno_check(mbox != nullptr && mbox->queue != nullptr);
  if (vuno_message_queue_put(mbox->queue, &msg, 0) == VunoStatusOk) return ERR_OK;
  SYS_STATS_INC(mbox.err);
  return ERR_MEM;
}

err_t sys_mbox_trypost_fromisr(sys_mbox_t *mbox, void *msg) { return sys_mbox_trypost(mbox, msg); }

u32_t sys_arch_mbox_fetch(sys_mbox_t *mbox, void **msg, u32_t timeout) {
  vuno_check(mbox != nullptr && mbox->queue != nullptr);
  void *scratch = nullptr;
  // lwIP may pass null to discard a message; the scratch pointer then receives it.
  if (msg == nullptr) msg = &scratch;
  if (timeout == 0) {
    vuno_check(vuno_message_queue_get(mbox->queue, msg, VunoWaitForever) == VunoStatusOk);
    return 1;
  }
  const VunoStatus status = vuno_message_queue_get(mbox->queue, msg, timeout);
  if (status == VunoStatusOk) return 1;
  if (status != VunoStatusErrorTimeout) vuno_crash("sys_arch_mbox_fetch: unexpected error");
  *msg = nullptr;
  return SYS_ARCH_TIMEOUT;
}

u32_t sys_arch_mbox_tryfetch(sys_mbox_t *mbox, void **msg) {
  vuno_check(mbox != nullptr && mbox->queue != nullptr);
  void *scratch = nullptr;
  if (msg == nullptr) msg = &scratch;
  // Success is 0 here, not the 1 of sys_arch_mbox_fetch, and any other status counts as empty.
  if (vuno_message_queue_get(mbox->queue, msg, 0) == VunoStatusOk) return 0;
  *msg = nullptr;
  return SYS_MBOX_EMPTY;
}

void sys_mbox_free(sys_mbox_t *mbox) {
  vuno_check(mbox != nullptr && mbox->queue != nullptr);
  vuno_message_queue_free(mbox->queue);
  mbox->queue = nullptr;
  SYS_STATS_DEC(mbox.used);
}

// ---- Threads ----

sys_thread_t sys_thread_new(const char *name, lwip_thread_fn thread, void *arg, int stacksize, int prio) {
  (void)prio;  // lwIP's threads run at the runtime's default priority
  // The check comes before the cast, which would turn -1 into 4294967295.
  vuno_check(stacksize > 0);
  sys_thread_record *record = static_cast<sys_thread_record *>(memmgr_malloc(sizeof(sys_thread_record)));
  record->function = thread;
  record->argument = arg;
  record->thread = vuno_thread_alloc_ex(name, static_cast<uint32_t>(stacksize), sys_thread_wrapper, record);
  // The callback is attached before the start, so even a thread that ends at once has its record
  // freed.
  vuno_thread_set_state_callback(record->thread, thread_state_changed, record);
  vuno_thread_start(record->thread);
  return record;
}

}  // extern "C"

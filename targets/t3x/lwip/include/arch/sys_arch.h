// Operating-system types of the lwIP system port: every lwIP object is a
// core-runtime object held in a one-word cell.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct VunoMutex;
struct VunoMessageQueue;
struct VunoSemaphore;

typedef struct {
  struct VunoMutex *mutex;
} sys_mutex_t;

typedef struct {
  struct VunoMessageQueue *queue;
} sys_mbox_t;

typedef struct {
  struct VunoSemaphore *semaphore;
} sys_sem_t;

// A heap record {thread, function, argument} owned by the port.
typedef struct sys_thread_record *sys_thread_t;

typedef int sys_prot_t;

#define sys_mutex_valid(m) ((m) != NULL && (m)->mutex != NULL)
#define sys_mutex_set_invalid(m) ((m)->mutex = NULL)
#define sys_mbox_valid(m) ((m) != NULL && (m)->queue != NULL)
#define sys_mbox_set_invalid(m) ((m)->queue = NULL)
#define sys_sem_valid(s) ((s) != NULL && (s)->semaphore != NULL)
#define sys_sem_set_invalid(s) ((s)->semaphore = NULL)

#ifdef __cplusplus
}
#endif

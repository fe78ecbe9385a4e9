// Kernel configuration of this firmware: 1 kHz tick, 32 priorities, static
// allocation only, three thread-local slots and three notification words per
// task, the timer-service task at priority 30 with a 32-entry command queue,
// and run-time statistics counted in processor cycles.
#pragma once

#define configUSE_PREEMPTION 1
#define configUSE_TIME_SLICING 1
#define configUSE_PORT_OPTIMISED_TASK_SELECTION 1
#define configUSE_TICKLESS_IDLE 1
#define configEXPECTED_IDLE_TIME_BEFORE_SLEEP 2
#define configTICK_RATE_HZ 1000u
#define configMAX_PRIORITIES 32
#define configMINIMAL_STACK_SIZE 512u
#define configMAX_TASK_NAME_LEN 24
#define configIDLE_SHOULD_YIELD 1
#define configINITIAL_TICK_COUNT 0u

#define configSUPPORT_STATIC_ALLOCATION 1
#define configSUPPORT_DYNAMIC_ALLOCATION 0

#define configNUM_THREAD_LOCAL_STORAGE_POINTERS 3
#define configTASK_NOTIFICATION_ARRAY_ENTRIES 3

#define configUSE_MUTEXES 1
#define configUSE_RECURSIVE_MUTEXES 1
#define configUSE_COUNTING_SEMAPHORES 1
#define configUSE_TRACE_FACILITY 1
#define configGENERATE_RUN_TIME_STATS 1
#define configRECORD_STACK_HIGH_ADDRESS 1

#define configUSE_TIMERS 1
#define configTIMER_TASK_PRIORITY 30
#define configTIMER_QUEUE_LENGTH 32
#define configTIMER_TASK_STACK_DEPTH 512u
#define configTIMER_SERVICE_TASK_NAME "TimersSrv"
#define configIDLE_TASK_NAME "IDLE"

// Interrupt priorities as register values (6 implemented bits, held in the
// top of the byte). BASEPRI 0x14 masks every priority from 5 down in urgency
// (values 0x14..0xFC); priorities 0 to 4 are never masked by the kernel and
// must not call it.
#define configPRIO_BITS 6
#define configKERNEL_INTERRUPT_PRIORITY 0xFFu
#define configMAX_SYSCALL_INTERRUPT_PRIORITY 0x14u

// The interface between the portable kernel (tasks.c) and its port
// (port/sim). Firmware never includes this header.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes the initial exception frame a new task starts from at the top of
// its firmware stack; returns the new top of stack.
StackType_t *pxPortInitialiseStack(StackType_t *top_of_stack, TaskFunction_t code, void *parameters);

// Creates the execution context of a new task (in the simulation: a host
// thread that waits until the task is first switched in). Returns the
// context the kernel stores in the task's control block. The task starts
// from the initial frame at `top_of_stack` (its entry and parameter).
void *pvPortCreateTaskContext(TaskHandle_t task, const char *name, StackType_t *top_of_stack);
// Ends a task's context. For the running task it ends at its next switch
// away; any other task's context ends at once, its frames abandoned.
void vPortDeleteTaskContext(void *context);

// Starts the first task (pxCurrentTCB); does not return.
BaseType_t xPortStartScheduler(void);
void vPortEndScheduler(void);

// Back to the state after reset (between simulation runs).
void vPortResetState(void);

// Kernel services the port uses.
void *pvTaskGetPortContext(TaskHandle_t task);
UBaseType_t uxTaskGetTaskNumber(TaskHandle_t task);

#ifdef __cplusplus
}
#endif

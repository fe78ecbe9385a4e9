// The vector-table names of the handlers this layer defines. On the virtual
// core a device line n is entered through IRQnnn_Handler.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define VUNO_HAL_VECTOR(line) IRQ##line##_Handler

void IRQ002_Handler(void);
void IRQ003_Handler(void);
void IRQ004_Handler(void);
void IRQ005_Handler(void);
void IRQ010_Handler(void);
void IRQ012_Handler(void);
void IRQ018_Handler(void);
void IRQ019_Handler(void);
void IRQ021_Handler(void);
void IRQ031_Handler(void);
void IRQ033_Handler(void);
void IRQ038_Handler(void);
void IRQ039_Handler(void);
void IRQ049_Handler(void);
void IRQ050_Handler(void);
void IRQ051_Handler(void);
void IRQ052_Handler(void);
void IRQ053_Handler(void);
void IRQ054_Handler(void);
void IRQ055_Handler(void);
void IRQ056_Handler(void);
void IRQ057_Handler(void);
void IRQ058_Handler(void);
void IRQ059_Handler(void);

#ifdef __cplusplus
}
#endif

// Calls made from a firmware object of the glue test: each uses the C
// library the way firmware code does, and so reaches the glue.
#pragma once

#include <stdio.h>

extern "C" {

int fw_printf_number(int value);
int fw_puts(const char* text);
int fw_putchar(int c);
int fw_putc_stderr(int c);
int fw_fflush(FILE* stream);
int fw_fgetc(FILE* stream);
int fw_getc_stdin(void);
int fw_getchar(void);
int fw_snprintf_null_pointer(char* buffer, size_t size);
void fw_assert_positive(int value);
void fw_abort(void);
long fw_write_r(const char* text);

}

// Firmware entry: the chip's reset handler calls main.
//
// The boot sequence (early hardware set-up, the "Init" thread, the
// scheduler) is built up here as the hardware layer lands; until then the
// image starts and returns to the reset handler.
int main(void) { return 0; }

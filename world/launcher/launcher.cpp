// vuno-sim: boots the firmware image on the virtual chip.
#include <cstdio>

extern "C" int vuno_chip_main(void);

int main() {
  std::printf("vuno-sim: virtual SiWx917 M4 reset\n");
  int result = vuno_chip_main();
  std::printf("vuno-sim: firmware main returned %d\n", result);
  return 0;
}

// Transmit.
#include <gtest/gtest.h>

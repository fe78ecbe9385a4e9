// Receive.
#include <gtest/gtest.h>

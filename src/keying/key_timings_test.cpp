#include "keying/key_timings.h"

#include <gtest/gtest.h>

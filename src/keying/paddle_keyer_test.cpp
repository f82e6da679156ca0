#include "keying/paddle_keyer.h"

#include <gtest/gtest.h>

#include "keying/fist_measure.h"

#include <gtest/gtest.h>

/*
 * Runs all GoogleTest tests with the temporary home already set.
 */
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const OwnHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

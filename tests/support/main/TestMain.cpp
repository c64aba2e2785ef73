// The main function of the test executables that bring no main of their own:
// the process gets the character type the program gives itself at startup,
// whatever the environment the tests run in, and then runs its tests.
#include "platform/ProcessLocale.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    limsbridge::UseUtf8CharacterType();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The main of every test program: GoogleTest's, with the tests' own
// declarations of what they need applied first (support/test_labels.h).
#include <gtest/gtest.h>

#include "support/test_labels.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return qv::test::RunDeclaredTests(argc, argv);
}

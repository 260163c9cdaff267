// What a Windows machine offers the tests. What Windows has and Wine lacks
// the Wine run says with --qv_lacks (scripts/windows/run-tests.sh).
#include "support/test_labels.h"

namespace qv::test {

bool MachineOffers(Label need) {
    switch (need) {
        case Label::kPosixHost:
        case Label::kRoot:
        case Label::kSambaServer:
        case Label::kXvfb:
        case Label::kSecondFileSystem:
            return false;
        default:
            return true;
    }
}

}  // namespace qv::test

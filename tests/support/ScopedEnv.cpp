/*
 * Saves the variable's value on construction and restores it on destruction, with hadOld_ telling
 * an unset variable from an empty one.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace qv::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Copied because setenv may invalidate getenv's pointer.
        old_ = old;
        hadOld_ = true;
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace qv::test

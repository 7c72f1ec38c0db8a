/*
 * Saves the variable's old value, changes it, and restores it on destruction. Objects for the same
 * variable must end in reverse order of creation.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace qv::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : variable(name) {
    if (const char* old = std::getenv(name)) {
        oldValue = old;
        // Tells a variable that was set but empty from one that was unset.
        hadOldValue = true;
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (hadOldValue) {
        ::setenv(variable.c_str(), oldValue.c_str(), 1);
    } else {
        ::unsetenv(variable.c_str());
    }
}

}  // namespace qv::test

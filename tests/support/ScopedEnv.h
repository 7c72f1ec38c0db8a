#pragma once

#include <string>

namespace qv::test {

// Sets (or, with a null value, unsets) an environment variable for the life
// of the object and puts the old value back afterwards. Not thread-safe:
// use it only while no other thread reads the environment.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string variable;
    std::string oldValue;
    bool hadOldValue = false;
};

}  // namespace qv::test

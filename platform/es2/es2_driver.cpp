/*
 * Fills the driver table by expanding the header's two entry lists, so a function added to a list
 * is loaded without a change here.
 */
#include "platform/es2/es2_driver.h"

const char* loadEs2Driver(Es2Driver& driver, void* (*getProcAddress)(const char* name)) {
    driver = Es2Driver{};
    const char* missing = nullptr;
// #function turns the GL name into a string literal, so the returned pointer stays valid after the
// call.
#define QUORVEL_ES2_LOAD(member, function, type)                                 \
    driver.member = reinterpret_cast<type>(getProcAddress(#function));          \
    if (!driver.member && !missing) missing = #function;
    QUORVEL_ES2_ENTRIES(QUORVEL_ES2_LOAD)
#undef QUORVEL_ES2_LOAD
#define QUORVEL_ES2_LOAD_OPTIONAL(member, function, type) \
    driver.member = reinterpret_cast<type>(getProcAddress(#function));
    QUORVEL_ES2_OPTIONAL_ENTRIES(QUORVEL_ES2_LOAD_OPTIONAL)
#undef QUORVEL_ES2_LOAD_OPTIONAL
    return missing;
}

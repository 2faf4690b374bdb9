/*
 * Replaces each filled entry of the global GL table with a lambda that appends the call to a text,
 * counts it and then calls the same entry of the saved table. The lambdas capture nothing, so that
 * text, the count and the saved table are file-wide, and constructing a log empties the first two.
 * Destroying the log puts the earlier table back but leaves the text.
 */
#include "tests/support/gl_call_log.h"

#include <type_traits>

namespace {

// One log at a time: the entries are plain function pointers and reach it here.
GlDispatch forwardTo{};
std::string listing_;
std::size_t calls_ = 0;

template <typename T>
void writeArgument(T value) {
    if constexpr (std::is_pointer_v<T>) {
        listing_ += " p";
    } else if constexpr (std::is_floating_point_v<T>) {
        listing_ += " f";
    } else {
        listing_ += ' ';
        // A call's arguments follow its name on one line, so passing GL_TRIANGLES adds " 4".
        listing_ += std::to_string(static_cast<long long>(value));
    }
}

template <typename... Arguments>
void write(const char* name, Arguments... arguments) {
    listing_ += name;
    (writeArgument(arguments), ...);
    listing_ += '\n';
    ++calls_;
}

}  // namespace

GlCallLog::GlCallLog() : previous_(glDispatch) {
    // Filled before any entry is replaced, because the lambdas read it at each call.
    forwardTo = glDispatch;
    clear();
    GlDispatch logging = glDispatch;
    // An entry the installed table leaves empty stays empty: callers test for it.
#define QUORVEL_LOG_ENTRY(member)                                \
    if (forwardTo.member)                                        \
        logging.member = [](auto... arguments) {                 \
            write(#member, arguments...);                        \
            return forwardTo.member(arguments...);               \
        };
#define QUORVEL_LOG_CORE(member, glName) QUORVEL_LOG_ENTRY(member)
#define QUORVEL_LOG_EXTENSION(member, glName, type, extension) QUORVEL_LOG_ENTRY(member)
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_LOG_CORE)
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_LOG_EXTENSION)
#undef QUORVEL_LOG_CORE
#undef QUORVEL_LOG_EXTENSION
#undef QUORVEL_LOG_ENTRY
    glDispatch = logging;
}

GlCallLog::~GlCallLog() { glDispatch = previous_; }

const std::string& GlCallLog::listing() const { return listing_; }

std::size_t GlCallLog::calls() const { return calls_; }

std::uint64_t GlCallLog::digest() const {
    // An empty listing gives this start value unchanged; the products wrap modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : listing_) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void GlCallLog::clear() {
    listing_.clear();
    calls_ = 0;
}

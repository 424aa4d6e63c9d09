/*
 * Formats printf-style text while the calling thread alone uses the C locale, leaving other
 * threads untouched. A first vsnprintf measures the length, and a second pass, using a copied
 * argument list, writes into a buffer one byte longer for the terminator.
 */
#include "c_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace plugin {
namespace {

// The "C" locale for this thread while the object lives.
class CLocaleOnThisThread {
public:
    // If newlocale fails, c_ stays null: nothing is switched, formatting uses the current locale,
    // and the destructor does nothing.
    CLocaleOnThisThread() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {
        if (c_ != static_cast<locale_t>(0)) previous_ = uselocale(c_);
    }
    ~CLocaleOnThisThread() {
        if (c_ == static_cast<locale_t>(0)) return;
        // The previous thread locale is restored before c_ is freed, so the thread never refers to
        // a freed locale.
        uselocale(previous_);
        freelocale(c_);
    }
    CLocaleOnThisThread(const CLocaleOnThisThread&) = delete;
    CLocaleOnThisThread& operator=(const CLocaleOnThisThread&) = delete;

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

std::string cFormat(const char* pattern, ...) {
    const CLocaleOnThisThread cLocale;
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    // This measuring pass consumes args, which is why the copy was taken before it.
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    // An empty result (0) or an encoding error (negative) gives an empty string. For "%d" with 42,
    // length is 2, the buffer holds 3 bytes, and 2 characters are kept.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace plugin

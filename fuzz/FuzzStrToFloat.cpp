// Built twice: with "," and with "." as the decimal separator (FUZZ_SEPARATOR).
#include "ConvertOracle.h"
#include "KVZConvert.h"
#include "KVZErrors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string separator = FUZZ_SEPARATOR;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<long double> expected = OracleReal(text, separator);
    std::optional<long double> got;
    try {
        got = StrToFloat(text, separator);
    } catch (const EConvertError& error) {
        // what() is a C string: a text with a NUL in it shows up to there.
        const std::string message =
            "'" + text + "' n'est pas une valeur en virgule flottante correcte";
        if (std::strcmp(error.what(), message.c_str()) != 0)
            std::abort();
    }
    const bool same = got.has_value() == expected.has_value() &&
                      (!got || std::memcmp(&*got, &*expected, 10) == 0);
    if (!same) {
        std::fprintf(stderr, "'%s': parser %s %Lg, oracle %s %Lg\n", text.c_str(),
                     got ? "accepts" : "refuses", got.value_or(0), expected ? "accepts" : "refuses",
                     expected.value_or(0));
        std::abort();
    }
    return 0;
}

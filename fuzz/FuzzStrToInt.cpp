/*
 * Gives the fuzzer's bytes as one text to StrToInt and to OracleInteger, and aborts when they
 * disagree on acceptance or value, or when a refusal's message is not the expected one.
 */
#include "ConvertOracle.h"
#include "KVZConvert.h"
#include "KVZErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = OracleInteger(text);
    std::optional<std::int32_t> got;
    try {
        got = StrToInt(text);
    } catch (const EConvertError& error) {
        // what() is a C string: a text with a NUL in it shows up to there.
        const std::string message = "'" + text + "' n'est pas une valeur entière correcte";
        if (std::strcmp(error.what(), message.c_str()) != 0)
            std::abort();
    }
    // An empty optional differs from a full one, two full ones compare by value, and two empty
    // ones agree.
    if (got != expected) {
        std::fprintf(stderr, "'%s': parser %s, oracle %s\n", text.c_str(),
                     got ? "accepts" : "refuses", expected ? "accepts" : "refuses");
        std::abort();
    }
    return 0;
}

// The page's pixels as the core gives them natively: runs the start-up with a seed, then the
// given texts and presses through the same functions the page calls, and writes the final
// picture to standard output as raw RGBA bytes. Each failure's error box text goes to
// standard error, one line each. FIELD~=HEX gives a field's text as hexadecimal bytes, for
// texts that an argument cannot hold (a NUL). With --description first, it writes instead the
// picture's description as the page shows it: formed after each press that succeeded.
//
//   kvz_web_reference [--description] SEED SEPARATOR [eNbPoints=TEXT|eNbPoints~=HEX ...]
//                     [trace|acp|afd ...]
#include "KVZWebExports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* FieldNames[] = {"eNbPoints", "eX1",     "eY1",     "eX2",
                                      "eY2",       "eMajor1", "eMajor2", "eMinor1",
                                      "eMinor2",   "eTheta1", "eTheta2"};

int FieldIndex(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(FieldNames)); ++i)
        if (name == FieldNames[i])
            return i;
    return -1;
}

int ButtonIndex(std::string_view name) {
    return name == "trace" ? 0 : name == "acp" ? 1 : name == "afd" ? 2 : -1;
}

bool Describing = false;
std::string Described;

void Report(int succeeded) {
    if (succeeded && Describing) {
        const std::size_t length = KVZWebDescribe();
        Described.assign(KVZWebDescription(), length);
    }
    if (!succeeded) {
        std::fwrite(KVZWebMessage(), 1, KVZWebMessageLength(), stderr);
        std::fputc('\n', stderr);
    }
}

// Hexadecimal digits as bytes; false on an odd count or a character that is not a digit.
bool FromHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (const char c : hex.substr(i, 2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--description") {
        Describing = true;
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED SEPARATOR [FIELD=TEXT ...] [trace|acp|afd ...]\n",
                     argv[0]);
        return 2;
    }
    Report(KVZWebCreate(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))));
    KVZWebSetSeparator(argv[2], std::strlen(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const auto equals = argument.find('='); equals != std::string_view::npos) {
            const bool hex = equals > 0 && argument[equals - 1] == '~';
            const int field = FieldIndex(argument.substr(0, hex ? equals - 1 : equals));
            std::string text(argument.substr(equals + 1));
            if (field < 0 || (hex && !FromHex(argument.substr(equals + 1), text))) {
                std::fprintf(stderr, "unknown field or bad text: %s\n", argv[i]);
                return 2;
            }
            KVZWebSetText(field, text.data(), text.size());
        } else if (const int button = ButtonIndex(argument); button >= 0) {
            Report(KVZWebPress(button));
        } else {
            std::fprintf(stderr, "unknown press: %s\n", argv[i]);
            return 2;
        }
    }
    if (Describing)
        return std::fwrite(Described.data(), 1, Described.size(), stdout) == Described.size() ? 0
                                                                                              : 1;
    const std::size_t size = static_cast<std::size_t>(KVZWebWidth()) * KVZWebHeight() * 4;
    return std::fwrite(KVZWebPixels(), 1, size, stdout) == size ? 0 : 1;
}

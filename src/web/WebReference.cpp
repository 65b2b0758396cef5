// The page's pixels as the core gives them natively: runs the start-up with a seed, then the
// given texts and presses through the same functions the page calls, and writes the final
// picture to standard output as raw RGBA bytes. Each failure's error box text goes to
// standard error, one line each.
//
//   kvz_web_reference SEED SEPARATOR [eNbPoints=TEXT ...] [trace|acp|afd ...] > picture.rgba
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

void Report(int succeeded) {
    if (!succeeded)
        std::fprintf(stderr, "%s\n", KVZWebMessage());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED SEPARATOR [FIELD=TEXT ...] [trace|acp|afd ...]\n",
                     argv[0]);
        return 2;
    }
    Report(KVZWebCreate(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))));
    KVZWebSetSeparator(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const auto equals = argument.find('='); equals != std::string_view::npos) {
            const int field = FieldIndex(argument.substr(0, equals));
            if (field < 0) {
                std::fprintf(stderr, "unknown field: %s\n", argv[i]);
                return 2;
            }
            KVZWebSetText(field, std::string(argument.substr(equals + 1)).c_str());
        } else if (const int button = ButtonIndex(argument); button >= 0) {
            Report(KVZWebPress(button));
        } else {
            std::fprintf(stderr, "unknown press: %s\n", argv[i]);
            return 2;
        }
    }
    const std::size_t size = static_cast<std::size_t>(KVZWebWidth()) * KVZWebHeight() * 4;
    return std::fwrite(KVZWebPixels(), 1, size, stdout) == size ? 0 : 1;
}

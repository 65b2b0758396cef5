#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads fixed-size values from the fuzzer's bytes in order; past the end they read as zeros.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

    template <class T> T Take() {
        unsigned char bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && Offset < Size; ++i)
            bytes[i] = Data[Offset++];
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Offset = 0;
};

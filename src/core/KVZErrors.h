#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// Every failure that reaches the user: Message() is the exact French message (UTF-8) that the
// window shows in its error box. what() holds it too, but as a C string it ends at a NUL that a
// typed text may carry; Message() is always whole.
class EKVZError : public std::runtime_error {
public:
    explicit EKVZError(const std::string& message)
        : std::runtime_error(message), FMessage(message) {}
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// A text that does not convert to a number: the message names it, and Text() is the text as
// typed, so that a window can set it apart from the words around it.
class EConvertError : public EKVZError {
public:
    explicit EConvertError(const std::string& message, std::string text)
        : EKVZError(message), FText(std::move(text)) {}
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// A negative matrix dimension.
class ERangeError : public EKVZError {
public:
    ERangeError() : EKVZError("Erreur de vérification d'étendue") {}
};

// The floating-point faults, detected in software.
class EMathError : public EKVZError {
public:
    using EKVZError::EKVZError;
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Opération en virgule flottante incorrecte") {}
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Division par zéro en virgule flottante") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Débordement en virgule flottante") {}
};

// Shown when an allocation fails (std::bad_alloc).
inline constexpr const char* OutOfMemoryMessage = "Mémoire insuffisante";

// The message as the error box shows it: with a final period, unless it is empty or already ends
// in a character whose code is not above that of "." (so ")" and "." get none). In UTF-8 the last
// byte of a character beyond ASCII is above ".", as the character is.
inline std::string ErrorBoxText(std::string_view message) {
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return std::string(message);
    return std::string(message) + '.';
}

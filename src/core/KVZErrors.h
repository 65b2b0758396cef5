#pragma once

#include <stdexcept>
#include <string>

// Every failure that reaches the user: its what() is the exact French message (UTF-8)
// that the window shows in its error box.
class EKVZError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that does not convert to a number.
class EConvertError : public EKVZError {
public:
    using EKVZError::EKVZError;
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

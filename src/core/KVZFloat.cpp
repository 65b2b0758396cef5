#include "KVZFloat.h"

#include "KVZErrors.h"

void RaiseStoreFault(TExtended value) {
    if (std::isnan(value))
        throw EInvalidOp();
    throw EOverflow();
}

void RaiseDivideFault(TExtended numerator) {
    if (numerator == 0 || std::isnan(numerator))
        throw EInvalidOp();
    throw EZeroDivide();
}

void RaiseInvalidOp() {
    throw EInvalidOp();
}

/*
 * Raises the failures the inline checks detect, using the offending value to tell an invalid
 * operation from the rest.
 */
#include "KVZFloat.h"

#include "KVZErrors.h"

void RaiseStoreFault(TExtended value) {
    if (ExtendedIsNaN(value))
        throw EInvalidOp();
    throw EOverflow();
}

void RaiseDivideFault(TExtended numerator) {
    if (numerator == 0 || ExtendedIsNaN(numerator))
        throw EInvalidOp();
    throw EZeroDivide();
}

void RaiseInvalidOp() {
    throw EInvalidOp();
}

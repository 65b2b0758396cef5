/*
 * Rethrows the exception in flight so that its type picks the handler and thus the message; an
 * exception that no handler matches propagates to the caller.
 */
#include "KVZFailure.h"

#include "KVZErrors.h"

#include <exception>
#include <new>

TKVZFailure CurrentFailure() {
    try {
        throw;
    } catch (const EConvertError& refused) {
        return {ErrorBoxText(refused.Message()), refused.Text()};
    } catch (const EKVZError& error) {
        return {ErrorBoxText(error.Message()), std::nullopt};
    } catch (const std::bad_alloc&) {
        return {ErrorBoxText(OutOfMemoryMessage), std::nullopt};
    } catch (const std::exception& error) {
        return {ErrorBoxText(error.what()), std::nullopt};
    }
}

#pragma once

#include <optional>
#include <string>

// A failure as a window shows it: the error box text, whole, and for a text that did not
// convert, that text as typed, so that a window can set it apart from the words around it.
struct TKVZFailure {
    std::string Message;
    std::optional<std::string> Typed;
};

// The failure being handled; call it only inside a catch block. Maps the core's exceptions,
// an allocation failure and any other standard exception to their messages.
TKVZFailure CurrentFailure();

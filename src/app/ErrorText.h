#pragma once

#include <QString>

// The message with a final period, unless it is empty or already ends in a character whose
// code is not above that of ".".
QString FormatErrorText(const QString& message);

// The message with the typed text that it quotes at its start kept as typed but set apart
// from the words around it: each of its lines between a first-strong isolate and its pop, so
// that direction controls in the text reorder nothing outside it. Any other message is
// returned as it is.
QString IsolateQuotedText(const QString& message, const QString& typed);

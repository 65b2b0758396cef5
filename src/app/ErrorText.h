#pragma once

#include <QString>

// The message with the typed text that it quotes at its start kept as typed but set apart
// from the words around it: each of its lines between a first-strong isolate and its pop, so
// that direction controls in the text reorder nothing outside it. Any other message is
// returned as it is.
QString IsolateQuotedText(const QString& message, const QString& typed);

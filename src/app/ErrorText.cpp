#include "ErrorText.h"

namespace {

constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';

// The characters that end a paragraph for the bidirectional algorithm; an isolate cannot
// reach across them, so each line is isolated on its own.
bool EndsParagraph(QChar c) {
    return c.direction() == QChar::DirB;
}

} // namespace

QString IsolateQuotedText(const QString& message, const QString& typed) {
    const QString quoted = u'\'' + typed + u'\'';
    if (!message.startsWith(quoted))
        return message;
    QString isolated;
    isolated.reserve(message.size() + 2);
    isolated += u'\'';
    isolated += FirstStrongIsolate;
    for (const QChar c : typed) {
        if (EndsParagraph(c)) {
            isolated += PopDirectionalIsolate;
            isolated += c;
            isolated += FirstStrongIsolate;
        } else {
            isolated += c;
        }
    }
    isolated += PopDirectionalIsolate;
    isolated += message.mid(quoted.size() - 1);
    return isolated;
}

#include "LongTextView.h"

#include <QMimeData>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace {

// A paragraph this long lays out in well under a millisecond.
constexpr qsizetype PieceLength = 1000;

// The characters at which a text document starts a new paragraph.
bool EndsParagraph(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

} // namespace

TLongTextView::TLongTextView(const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), Whole(text) {
    const qsizetype n = text.size();
    QString shown;
    shown.reserve(n + n / PieceLength + 1);
    qsizetype start = 0;
    for (;;) {
        Starts.push_back(start);
        const qsizetype limit = std::min(n, start + PieceLength);
        qsizetype end = start;
        while (end < limit && !EndsParagraph(text[end]))
            ++end;
        // A cut keeps a surrogate pair, and a character with its marks, in one piece.
        if (end == limit && end < n && !EndsParagraph(text[end]))
            while (end > start + 1 && (text[end].isLowSurrogate() || text[end].isMark()))
                --end;
        shown += QStringView(text).sliced(start, end - start);
        if (end == n)
            break;
        shown += u'\n';
        if (!EndsParagraph(text[end]))
            start = end;
        else if (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            start = end + 2;
        else
            start = end + 1;
    }

    setReadOnly(true);
    // A reader moves through the message and selects a part of it with the keys too.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setPlainText(shown);
}

qsizetype TLongTextView::TextPosition(int position) const {
    const QTextBlock block = document()->findBlock(position);
    const auto paragraph = static_cast<std::size_t>(block.blockNumber());
    if (!block.isValid() || paragraph >= Starts.size())
        return Whole.size();
    // View position 1001 in those 2500 letters is block 1, offset 0, hence 1000; in "a\r\nb",
    // position 2 maps to 3.
    return std::min(Whole.size(), Starts[paragraph] + (position - block.position()));
}

QMimeData* TLongTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const qsizetype from = TextPosition(cursor.selectionStart());
    const qsizetype to = TextPosition(cursor.selectionEnd());
    auto* copied = new QMimeData;
    copied->setText(Whole.mid(from, to - from));
    return copied;
}

#pragma once

#include <QAccessible>
#include <QString>

// A word, sentence, line or other item of a text as a screen reader asks for it: its bounds
// (-1 for none) and its text.
struct TTextItem {
    int Start = -1;
    int End = -1;
    QString Text;
};

enum class TTextSide { Before, At, After };

// The item before, at or after an offset (-1 for the text's end), as a line edit answers,
// except where its answer never comes: at the text's end the word or sentence there is the last
// one, and at the start before a first word the stretch up to it. Words, sentences and
// characters are looked for within a few thousand characters of the offset, so that the answer
// takes the same time in a text of any length; a longer word is cut there.
TTextItem TextItem(const QString& text, int offset, QAccessible::TextBoundaryType type,
                   TTextSide side);

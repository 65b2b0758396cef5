/*
 * Finds the item of a text that lies before, at or after an offset. The entry function settles the
 * offset and turns away the cases that have no answer, then sends lines and paragraphs to a search
 * for line feeds, and characters, words and sentences to Qt's boundary finder, run over a window
 * around the offset. Positions in that window count from its start and are shifted back when the
 * item is built.
 */
#include "TextBoundaries.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// How far on either side of the offset words and sentences are looked for.
constexpr qsizetype Reach = 4096;

bool AtEdge(const QTextBoundaryFinder& finder) {
    return (finder.boundaryReasons() &
            (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
}

// Back from the finder's position to the nearest item edge, or to the start (-1 when the
// start is passed without an edge at it).
qsizetype BackToEdge(QTextBoundaryFinder& finder) {
    // Only a call that begins at 0, off an edge, yields -1; one that walks down to 0 stops there
    // and yields 0.
    while (!AtEdge(finder))
        if (finder.toPreviousBoundary() <= 0)
            break;
    return finder.position();
}

// On from the finder's position to the next item edge, or to the end (-1 past it).
qsizetype OnToEdge(QTextBoundaryFinder& finder, qsizetype end) {
    // The finder moves before it looks, so a call made on an edge goes on to the next one.
    for (;;) {
        const qsizetype next = finder.toNextBoundary();
        if (AtEdge(finder) || next < 0 || next >= end)
            return finder.position();
    }
}

TTextItem Item(const QString& text, qsizetype start, qsizetype end) {
    return {static_cast<int>(start), static_cast<int>(end), text.mid(start, end - start)};
}

// Lines end after each line feed.
TTextItem LineItem(const QString& text, qsizetype offset, TTextSide side) {
    const qsizetype n = text.size();
    if (side == TTextSide::After) {
        const qsizetype feed = text.indexOf(u'\n', std::min(offset, n - 1));
        if (feed < 0)
            return {};
        // When the feed is the text's last character this is n, and the item is the empty line
        // after it.
        offset = feed + 1;
    } else if (side == TTextSide::Before) {
        const qsizetype feed = text.lastIndexOf(u'\n', std::max<qsizetype>(offset - 1, 0));
        if (feed < 0)
            return {};
        offset = feed;
    }
    // A feed belongs to the line it ends, so the search starts one before the offset: in "ab\ncd",
    // offset 2 gives start 0 and end 3. Offset 0 is set apart because lastIndexOf takes -1 as the
    // last character.
    const qsizetype start = offset > 0 ? text.lastIndexOf(u'\n', offset - 1) + 1 : 0;
    qsizetype end = text.indexOf(u'\n', std::min(offset, n - 1)) + 1;
    if (end <= 0)
        end = n;
    return Item(text, start, end);
}

TTextItem FoundItem(const QString& text, qsizetype offset, QTextBoundaryFinder::BoundaryType type,
                    TTextSide side) {
    const qsizetype n = text.size();
    qsizetype from = std::max<qsizetype>(0, offset - Reach);
    qsizetype to = std::min(n, offset + Reach);
    // Neither end of the window may split a surrogate pair: the start moves past a low half, the
    // end takes it in.
    if (from > 0 && text[from].isLowSurrogate())
        ++from;
    if (to < n && text[to].isLowSurrogate())
        ++to;
    const qsizetype length = to - from;
    const qsizetype at = offset - from;
    QTextBoundaryFinder finder(type, QStringView(text).sliced(from, length));
    finder.setPosition(at);

    qsizetype start = 0;
    qsizetype end = 0;
    switch (side) {
    case TTextSide::Before:
        end = BackToEdge(finder);
        while (finder.toPreviousBoundary() > 0 && !AtEdge(finder)) {
        }
        start = finder.position();
        // For offset 2 in "Hello world" the end is 0 and nothing precedes it, so the answer is -1,
        // 0 and no text.
        if (start < 0)
            return from == 0 ? TTextItem{-1, static_cast<int>(end), QString()}
                             : Item(text, from, from + end);
        break;
    case TTextSide::At:
        start = BackToEdge(finder);
        // At the end, the item that ends there.
        if (start == length && length > 0) {
            // For offset 11 in "Hello world" the search restarts at 10 and goes back to 6, which
            // gives "world".
            finder.setPosition(length - 1);
            start = BackToEdge(finder);
        }
        // At the start before an edge, the stretch up to the first one.
        if (start < 0) {
            start = 0;
            finder.setPosition(0);
        }
        end = OnToEdge(finder, length);
        if (end < 0)
            end = length;
        break;
    case TTextSide::After:
        // For offset 2 in "Hello world" the two calls give 5 and 6, the space. For offset 7 the
        // first gives 11, the second -1, and there is no item.
        start = OnToEdge(finder, length);
        end = OnToEdge(finder, length);
        if (start < 0 || end < 0 || start == end)
            return {};
        break;
    }
    return Item(text, from + start, from + end);
}

} // namespace

TTextItem TextItem(const QString& text, int offset, QAccessible::TextBoundaryType type,
                   TTextSide side) {
    const qsizetype n = text.size();
    const qsizetype at = offset == -1 ? n : offset;
    // Turning away an empty text here also keeps n - 1 a valid index in the line search.
    if (n == 0 || at < 0 || at > n)
        return {};
    if ((side == TTextSide::Before && at == 0) || (side == TTextSide::After && at == n))
        return {};
    switch (type) {
    case QAccessible::CharBoundary:
        if (side == TTextSide::At && at == n)
            return {};
        return FoundItem(text, at, QTextBoundaryFinder::Grapheme, side);
    case QAccessible::WordBoundary:
        return FoundItem(text, at, QTextBoundaryFinder::Word, side);
    case QAccessible::SentenceBoundary:
        return FoundItem(text, at, QTextBoundaryFinder::Sentence, side);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return LineItem(text, at, side);
    case QAccessible::NoBoundary:
        return side == TTextSide::At ? Item(text, 0, n) : TTextItem{};
    }
    return {};
}

// The laid-out stretch of an edit box: laying it out, scrolling it, finding positions in it
// and painting it.
#include "Edit.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The stretch laid out reaches this many characters either side of the cursor (more where
// they take less room than the box), and is laid out anew when the cursor comes within a
// quarter of that of one of its ends.
constexpr qsizetype ViewMargin = 1000;
constexpr qsizetype LargestViewMargin = 64000;

// As QLineEdit: the text starts this far inside the frame's contents.
constexpr int HorizontalMargin = 2;

// The position at or before (or after) position where a grapheme starts.
qsizetype GraphemeBoundary(const QString& text, qsizetype position, bool after) {
    if (position <= 0 || position >= text.size())
        return std::clamp<qsizetype>(position, 0, text.size());
    const qsizetype from = std::max<qsizetype>(0, position - 64);
    const qsizetype to = std::min(text.size(), position + 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(position - from);
    if (finder.isAtBoundary())
        return position;
    const qsizetype found = after ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (found < 0)
        return position;
    return from + found;
}

// The displayed form of a stretch: control characters, line breaks and the object replacement
// character shown as spaces, as QLineEdit shows them.
bool ShownAsSpace(char16_t c) {
    return (c < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

QString Displayed(QStringView text) {
    QString shown = text.toString();
    for (QChar& c : shown)
        if (ShownAsSpace(c.unicode()))
            c = u' ';
    return shown;
}

// The punctuation at which a text layout ends a word, and its white space (with the characters
// the box shows as spaces).
bool IsWordSeparator(char16_t c) {
    static const auto separators = [] {
        std::array<bool, 128> table{};
        for (const char* p = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\"; *p != 0; ++p)
            table[static_cast<unsigned char>(*p)] = true;
        return table;
    }();
    return c < 128 && separators[c];
}

bool IsWordSpace(char16_t c) {
    return ShownAsSpace(c) || QChar::isSpace(c);
}

// QString::isRightToLeft's scan, resumable: from at, with isolates open, until a strong
// character outside every isolate decides (true, with rtl set and at just past it) or the text
// ends (false). Characters below 'A' are neither strong nor isolates, and are passed over fast.
bool ScanDirection(QStringView text, qsizetype& at, int& isolates, bool& rtl) {
    const auto* t = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    while (at < n) {
        // Blocks of 64 characters while none reaches 0x40 (a loop the compiler makes vectors of).
        while (at + 64 <= n) {
            char16_t any = 0;
            for (int i = 0; i < 64; ++i)
                any |= t[at + i];
            if ((any & 0xFFC0) != 0)
                break;
            at += 64;
        }
        while (at < n && t[at] < u'A')
            ++at;
        if (at == n)
            break;
        char32_t c = t[at++];
        if (QChar::isHighSurrogate(c) && at < n && QChar::isLowSurrogate(t[at]))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), t[at++]);
        switch (QChar::direction(c)) {
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0) {
                rtl = false;
                return true;
            }
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0) {
                rtl = true;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

void TEdit::InitStyleOption(QStyleOptionFrame* option) const {
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect TEdit::ContentsRect() const {
    QStyleOptionFrame panel;
    InitStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
}

// Where the line of text lies, as QLineEdit places it, in the middle: its height is the
// font's, or that of the text in sight where taller.
QRect TEdit::LineRect() const {
    const QRect r = ContentsRect();
    const QFontMetrics fm = fontMetrics();
    const int height = std::max(fm.boundingRect(Laid().text() + Preedit).height(), fm.height());
    const int top = r.y() + (r.height() - height + 1) / 2;
    return QRect(r.x() + HorizontalMargin, top, r.width() - 2 * HorizontalMargin, height);
}

// The text's direction, from its first strong character (the input method's on an empty
// text): it sets where the arrows go and which side a short text keeps to.
Qt::LayoutDirection TEdit::Direction() const {
    if (Text.isEmpty())
        return QGuiApplication::inputMethod()->inputDirection();
    if (!DirectionKnown) {
        DecidedAt = 0;
        OpenIsolates = 0;
        RightToLeft = false;
        DirectionKnown = true;
        Decided = false;
    }
    if (!Decided && DecidedAt < Text.size())
        Decided = ScanDirection(Text, DecidedAt, OpenIsolates, RightToLeft);
    return RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

// The direction of the line laid out, the text being composed counted in.
bool TEdit::LaidRightToLeft() const {
    if (Preedit.isEmpty())
        return Direction() == Qt::RightToLeft;
    const QStringView parts[] = {QStringView(Text).first(Cursor), Preedit,
                                 QStringView(Text).sliced(Cursor)};
    int isolates = 0;
    bool rtl = false;
    for (const QStringView part : parts) {
        qsizetype at = 0;
        if (ScanDirection(part, at, isolates, rtl))
            return rtl;
    }
    return false;
}

const QTextLayout& TEdit::Laid() const {
    const qsizetype n = Text.size();
    const qsizetype near = ViewMargin / 4;
    const bool inView = LayoutValid && Cursor >= ViewStart && Cursor <= ViewEnd &&
                        (ViewStart == 0 || Cursor - ViewStart >= near) &&
                        (ViewEnd == n || ViewEnd - Cursor >= near);
    if (!inView)
        LayOut();
    return Layout;
}

void TEdit::LayOut() const {
    const qsizetype n = Text.size();
    // Where the cursor stands in the box now: when the stretch moves it stays there, or goes to
    // the edge it left the part in sight by, as QLineEdit scrolls.
    const bool had = Layout.lineCount() > 0;
    const qsizetype oldStart = ViewStart;
    int screenX = 0;
    if (had && Cursor >= SeenFrom && Cursor <= SeenTo)
        screenX = qRound(Layout.lineAt(0).cursorToX(static_cast<int>(
                      std::clamp<qsizetype>(Cursor - oldStart, 0, Layout.text().size())))) -
                  HScroll;
    else if (had)
        screenX = Cursor > SeenTo ? width() : 0;
    const int wide = width() + 16;
    for (qsizetype margin = ViewMargin;; margin *= 4) {
        ViewStart = Cursor - margin <= 0 ? 0 : GraphemeBoundary(Text, Cursor - margin, false);
        ViewEnd = Cursor + margin >= n ? n : GraphemeBoundary(Text, Cursor + margin, true);
        Layout.clearLayout();
        Layout.setText(Displayed(QStringView(Text).sliced(ViewStart, ViewEnd - ViewStart)));
        Layout.setFont(font());
        QTextOption option = Layout.textOption();
        option.setTextDirection(LaidRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        Layout.setTextOption(option);
        Layout.setPreeditArea(static_cast<int>(Cursor - ViewStart), Preedit);
        QList<QTextLayout::FormatRange> formats = PreeditFormats;
        for (QTextLayout::FormatRange& f : formats)
            f.start += static_cast<int>(Cursor - ViewStart);
        Layout.setFormats(formats);
        Layout.beginLayout();
        QTextLine line = Layout.createLine();
        Layout.endLayout();
        const qreal cursorX = line.cursorToX(static_cast<int>(Cursor - ViewStart));
        const bool enough = (ViewStart == 0 || cursorX >= wide) &&
                            (ViewEnd == n || line.naturalTextWidth() - cursorX >= wide);
        if (enough || margin >= LargestViewMargin)
            break;
    }
    if (!had)
        HScroll = 0;
    else if (ViewStart != oldStart)
        HScroll =
            qRound(Layout.lineAt(0).cursorToX(static_cast<int>(Cursor - ViewStart))) - screenX;
    LayoutValid = true;
}

// QLineEdit's scrolling: the whole text on its own side when it fits (the right for a text
// from right to left); otherwise the cursor kept in sight with the least movement, and no
// empty room after the end of the text.
void TEdit::Scroll() const {
    const QTextLayout& laid = Laid();
    const QTextLine line = laid.lineAt(0);
    const QRect lineRect = LineRect();
    const int cix = qRound(line.cursorToX(static_cast<int>(LayoutPosition(Cursor))));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed <= lineRect.width())
        HScroll = Direction() == Qt::RightToLeft ? widthUsed - lineRect.width() + 1 : 0;
    else if (cix - HScroll >= lineRect.width())
        HScroll = cix - lineRect.width() + 1;
    else if (cix - HScroll < 0 && HScroll < widthUsed)
        HScroll = cix;
    else if (widthUsed - HScroll < lineRect.width())
        HScroll = widthUsed - lineRect.width() + 1;
    else
        HScroll = std::max(0, HScroll);
    SeenFrom = ViewStart + std::min<qsizetype>(line.xToCursor(HScroll), laid.text().size());
    SeenTo = ViewStart +
             std::min<qsizetype>(line.xToCursor(HScroll + lineRect.width()), laid.text().size());
}

// A position of the text in the laid-out stretch, the preedit text counted in after the cursor.
qsizetype TEdit::LayoutPosition(qsizetype position) const {
    qsizetype p = std::clamp(position, ViewStart, ViewEnd) - ViewStart;
    if (position == Cursor)
        p += PreeditCursor;
    else if (position > Cursor)
        p += Preedit.size();
    return p;
}

qsizetype TEdit::NextCursorPosition(qsizetype position) const {
    if (position >= Text.size())
        return Text.size();
    if (position == Cursor) {
        const QTextLayout& laid = Laid();
        if (Preedit.isEmpty())
            return ViewStart + laid.nextCursorPosition(static_cast<int>(Cursor - ViewStart));
    }
    return GraphemeBoundary(Text, position + 1, true);
}

qsizetype TEdit::PreviousCursorPosition(qsizetype position) const {
    if (position <= 0)
        return 0;
    if (position == Cursor) {
        const QTextLayout& laid = Laid();
        if (Preedit.isEmpty())
            return ViewStart + laid.previousCursorPosition(static_cast<int>(Cursor - ViewStart));
    }
    return GraphemeBoundary(Text, position - 1, false);
}

// Where Ctrl+arrows go, as a text layout finds it (QLineEdit's rule): over a run of word
// separators or of other characters, then over the white space after it (before it, going
// back). A scan of the text, so that a word of millions of characters takes milliseconds.
qsizetype TEdit::WordBoundary(qsizetype position, bool forward) const {
    const auto* t = reinterpret_cast<const char16_t*>(Text.constData());
    const qsizetype n = Text.size();
    qsizetype p = std::clamp<qsizetype>(position, 0, n);
    if (forward) {
        if (p < n && IsWordSeparator(t[p])) {
            while (p < n && IsWordSeparator(t[p]))
                ++p;
        } else {
            while (p < n && !IsWordSpace(t[p]) && !IsWordSeparator(t[p]))
                ++p;
        }
        while (p < n && IsWordSpace(t[p]))
            ++p;
    } else {
        while (p > 0 && IsWordSpace(t[p - 1]))
            --p;
        if (p > 0 && IsWordSeparator(t[p - 1])) {
            while (p > 0 && IsWordSeparator(t[p - 1]))
                --p;
        } else {
            while (p > 0 && !IsWordSpace(t[p - 1]) && !IsWordSeparator(t[p - 1]))
                --p;
        }
    }
    return p;
}

qsizetype TEdit::XToPosition(int x, bool inLayout) const {
    Scroll();
    const QTextLine line = Layout.lineAt(0);
    qsizetype p = line.xToCursor(x - LineRect().x() + HScroll);
    if (inLayout)
        return ViewStart + p;
    if (!Preedit.isEmpty() && p > Cursor - ViewStart)
        p = std::max<qsizetype>(Cursor - ViewStart, p - Preedit.size());
    return std::min(ViewStart + p, Text.size());
}

// QLineEdit's rectangle around a position: a few pixels either side of the cursor's place,
// the line's height and one more.
QRect TEdit::RectForPosition(qsizetype position) const {
    Scroll();
    const QTextLine line = Layout.lineAt(0);
    QStyleOptionFrame panel;
    InitStyleOption(&panel);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
    const int x = qRound(line.cursorToX(static_cast<int>(LayoutPosition(position))));
    const QRect lineRect = LineRect();
    return QRect(lineRect.x() - HScroll + x - 5, lineRect.y(), width + 9,
                 static_cast<int>(line.height() + 1));
}

QRect TEdit::CursorRect() const {
    return RectForPosition(Cursor);
}

QRect TEdit::CharacterRect(qsizetype position) const {
    Scroll();
    if (position < ViewStart || position >= ViewEnd)
        return QRect();
    const QTextLine line = Layout.lineAt(0);
    const QRect lineRect = LineRect();
    const qreal x = line.cursorToX(static_cast<int>(LayoutPosition(position)));
    const qreal next = line.cursorToX(static_cast<int>(LayoutPosition(position) + 1));
    return QRect(lineRect.x() - HScroll + qRound(std::min(x, next)), lineRect.y(),
                 std::max(1, qRound(std::abs(next - x))), lineRect.height());
}

qsizetype TEdit::PositionAt(QPoint point) const {
    return XToPosition(point.x());
}

QSize TEdit::sizeHint() const {
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = std::max(fm.height(), 14) + 2;
    const int w = fm.horizontalAdvance(u'x') * 17 + 4;
    QStyleOptionFrame option;
    InitStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize TEdit::minimumSizeHint() const {
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    QStyleOptionFrame option;
    InitStyleOption(&option);
    return style()->sizeFromContents(
        QStyle::CT_LineEdit, &option,
        QSize(fm.maxWidth() + 2 * HorizontalMargin, fm.height() + std::max(2, fm.leading())), this);
}

// Painting: the style's panel, then the stretch in sight, its selection and the cursor, as
// QLineEdit paints them.
void TEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame panel;
    InitStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    p.setClipRect(r);

    Scroll();
    const QTextLine line = Layout.lineAt(0);
    const QRect lineRect = LineRect();
    const QFontMetrics fm = fontMetrics();
    const QPoint topLeft =
        lineRect.topLeft() - QPoint(HScroll, qRound(line.ascent()) - fm.ascent());

    const QPalette pal = palette();
    p.setPen(pal.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const qsizetype from = std::clamp(selectionStart(), ViewStart, ViewEnd);
        const qsizetype to = std::clamp(selectionEnd(), ViewStart, ViewEnd);
        if (to > from) {
            QTextLayout::FormatRange o;
            o.start = static_cast<int>(LayoutPosition(from));
            o.length = static_cast<int>(LayoutPosition(to) - o.start);
            o.format.setBackground(pal.brush(QPalette::Highlight));
            o.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(o);
        }
    }
    Layout.draw(&p, topLeft, selections, r);
    if (CursorVisible && BlinkOn && !PreeditHidesCursor)
        Layout.drawCursor(&p, topLeft, static_cast<int>(LayoutPosition(Cursor)),
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel));
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Around the cursor the method sees a stretch of the text, not all of a long one.
    const qsizetype from = std::max<qsizetype>(0, Cursor - ViewMargin);
    const qsizetype to = std::min(Text.size(), Cursor + ViewMargin);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return CursorRect();
    case Qt::ImAnchorRectangle:
        return RectForPosition(Anchor());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(Cursor - from);
    case Qt::ImAnchorPosition: // within the stretch that the method sees
        return static_cast<int>(std::clamp(Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
        return Text.mid(from, to - from);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength: // no limit
        return std::numeric_limits<int>::max();
    case Qt::ImTextBeforeCursor:
        return Text.mid(from, Cursor - from);
    case Qt::ImTextAfterCursor:
        return Text.mid(Cursor, to - Cursor);
    case Qt::ImReadOnly:
        return false;
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

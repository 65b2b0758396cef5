/*
 * Implements a one-line text box directly on QWidget: key, mouse, input method, drop and menu
 * handlers turn events into cursor moves or edits. An insertion or deletion records a command in
 * History before it changes Text, and FinishChange then announces the outcome. The handlers share
 * Text, Cursor, SelStart and SelEnd, whose positions count UTF-16 code units. UndoState is the
 * index in History between what can be undone and what can be redone: undo walks down from it,
 * redo up. A text being composed stays in Preedit, outside Text, until the input method commits
 * it.
 */
#include "Edit.h"

#include "EditAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// Whether a key's text is typed into the box (QLineEdit's rule).
bool IsTyped(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Format characters, such as the zero width joiner, count as typed even with Ctrl held, so
    // they are tested before the modifiers.
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    // These are exact comparisons: AltGr arrives as Ctrl+Alt on Windows and must still type its
    // character.
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // A character beyond U+FFFF arrives as two surrogates, and the first is not printable by
    // itself, so the pair is accepted as such.
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// The platform's key scheme, read from the bindings it gives: Windows' binds nothing to delete
// to the end of the line, X11's (KDE's and GNOME's too) binds Ctrl+U to delete the line.
bool WindowsKeys() {
    // Asked once, at the first call, and kept for the rest of the process.
    static const bool windows = QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).isEmpty();
    return windows;
}
bool X11Keys() {
    static const bool x11 = !QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty();
    return x11;
}

// A menu shows what follows the tab in its shortcut column. The label is looked up in QLineEdit's
// context, so Qt's own translations serve. A key without a binding, such as UnknownKey, leaves the
// label alone.
QString WithShortcut(const char* label, QKeySequence::StandardKey key) {
    QString text = QCoreApplication::translate("QLineEdit", label);
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty())
        text += u'\t' + shortcut.toString(QKeySequence::NativeText);
    return text;
}

} // namespace

TEdit::TEdit(const QString& text, QWidget* parent) : QWidget(parent) {
    InstallEditAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Lets Qt join key presses that pile up into one event, whose several characters insert takes
    // as one text.
    setAttribute(Qt::WA_KeyCompression);
    setMouseTracking(true);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // Through setText, so the starting text leaves nothing to undo.
    setText(text);
}

// Replaces the whole text, forgets the history and puts the cursor at the end. It does not go
// through ReplaceText, so it has to settle DirectionKnown and the layout itself.
void TEdit::setText(const QString& text) {
    if (!Preedit.isEmpty()) { // a composition still going on ends in the old text
        QGuiApplication::inputMethod()->reset();
        Preedit.clear();
        PreeditFormats.clear();
        PreeditCursor = 0;
    }
    Deselect();
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    // The old text is needed for the accessibility event alone, so no reference to it is held when
    // nobody listens.
    const bool accessible = QAccessible::isActive();
    const QString old = accessible ? Text : QString();
    // Shared, not copied: a text of millions of characters is set at once, and the same text
    // set again keeps its direction found.
    if (!(text.size() == Text.size() && text.constData() == Text.constData()))
        DirectionKnown = false;
    Text = text;
    Invalidate();
    // The commands hold positions in the old text and would corrupt the new one. UndoState is an
    // index into History and must fall to 0 with it.
    History.clear();
    UndoState = 0;
    SeparatorPending = false;
    Cursor = Text.size();
    FinishChange();
    // Screen readers hear of an insertion when the box was empty, of a removal when it becomes
    // empty, and of an update otherwise. Setting an equal text says nothing.
    if (accessible && old != Text) {
        if (old.isEmpty()) {
            QAccessibleTextInsertEvent event(this, 0, Text);
            event.setCursorPosition(static_cast<int>(Cursor));
            QAccessible::updateAccessibility(&event);
        } else if (Text.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, 0, old);
            event.setCursorPosition(static_cast<int>(Cursor));
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, 0, old, Text);
            event.setCursorPosition(static_cast<int>(Cursor));
            QAccessible::updateAccessibility(&event);
        }
    }
}

// A position past the end is ignored, while a negative one becomes 0: in a text of 5 characters, 6
// does nothing and -2 moves the cursor to 0.
void TEdit::setCursorPosition(qsizetype position) {
    if (position <= Text.size())
        MoveCursor(std::max<qsizetype>(0, position), false);
}

// A positive length selects forward and leaves the cursor at the end of the range, a negative one
// selects backward and leaves it at the start, and what falls outside the text is cut off. With
// start 4 and length -2 the selection is 2 to 4 and the cursor 2. Length 0 drops the selection and
// places the cursor.
void TEdit::setSelection(qsizetype start, qsizetype length) {
    CommitPreedit();
    if (start < 0 || start > Text.size())
        return;
    if (length > 0) {
        // The same range with the cursor at the same end is not announced again.
        if (start == SelStart && start + length == SelEnd && Cursor == SelEnd)
            return;
        SelStart = start;
        SelEnd = std::min(start + length, Text.size());
        Cursor = SelEnd;
    } else if (length < 0) {
        if (start == SelEnd && start + length == SelStart && Cursor == SelStart)
            return;
        SelStart = std::max<qsizetype>(start + length, 0);
        SelEnd = start;
        Cursor = SelStart;
    } else if (SelStart != SelEnd) {
        SelStart = SelEnd = 0;
        Cursor = start;
    } else {
        // Nothing was selected before or after, so the cursor's move is the one thing to announce.
        Cursor = start;
        EmitCursorPositionChanged();
        return;
    }
    SelectionChanged();
    EmitCursorPositionChanged();
}

QString TEdit::selectedText() const {
    return hasSelectedText() ? Text.mid(SelStart, SelEnd - SelStart) : QString();
}

// The end of the selection that stays put while the cursor extends it: with 2 to 5 selected and
// the cursor at 2 it is 5. Without a selection it is the cursor itself.
qsizetype TEdit::Anchor() const {
    if (!hasSelectedText())
        return Cursor;
    return Cursor == SelStart ? SelEnd : SelStart;
}

void TEdit::selectAll() {
    // With no selection and the cursor at 0, MoveCursor takes 0 as its anchor and selects from
    // there to the end.
    SelStart = SelEnd = Cursor = 0;
    MoveCursor(Text.size(), true);
}

void TEdit::deselect() {
    Deselect();
    FinishChange();
}

void TEdit::home(bool mark) {
    MoveCursor(0, mark);
}

void TEdit::end(bool mark) {
    MoveCursor(Text.size(), mark);
}

// Walks one cursor position at a time, backwards for a negative count, then calls MoveCursor once,
// so that a walk of several steps is announced as one move.
void TEdit::cursorForward(bool mark, int steps) {
    qsizetype c = Cursor;
    for (; steps > 0; --steps)
        c = NextCursorPosition(c);
    for (; steps < 0; ++steps)
        c = PreviousCursorPosition(c);
    MoveCursor(c, mark);
}

void TEdit::cursorBackward(bool mark, int steps) {
    cursorForward(mark, -steps);
}

void TEdit::cursorWordForward(bool mark) {
    MoveCursor(WordBoundary(Cursor, true), mark);
}

void TEdit::cursorWordBackward(bool mark) {
    MoveCursor(WordBoundary(Cursor, false), mark);
}

// The selection goes first, so the text replaces it. An empty text still removes the selection,
// which Paste relies on.
void TEdit::insert(const QString& text) {
    RemoveSelectedText();
    InternalInsert(text);
    FinishChange();
}

void TEdit::backspace() {
    if (hasSelectedText()) {
        RemoveSelectedText();
    } else if (Cursor > 0) {
        // One code unit goes, a mark apart from its base, but never half a surrogate pair.
        --Cursor;
        // With a pair at 3 and 4 and the cursor at 5, the cursor steps to 4, the low half goes,
        // then it steps to 3 and the high half goes. AddCommand joins the two removals, so one
        // undo brings the pair back.
        if (Cursor > 0 && Text[Cursor].isLowSurrogate() && Text[Cursor - 1].isHighSurrogate()) {
            InternalDelete(true);
            --Cursor;
        }
        InternalDelete(true);
    }
    FinishChange();
}

void TEdit::del() {
    if (hasSelectedText()) {
        RemoveSelectedText();
    } else {
        // InternalDelete(false) leaves the cursor where it is, so repeating it removes the units
        // that follow. The count is taken before the first removal, as one cursor step can span
        // several code units.
        for (qsizetype n = NextCursorPosition(Cursor) - Cursor; n > 0; --n)
            InternalDelete(false);
    }
    FinishChange();
}

void TEdit::undo() {
    InternalUndo();
    FinishChange();
}

void TEdit::redo() {
    InternalRedo();
    FinishChange();
}

void TEdit::cut() {
    if (hasSelectedText()) {
        // The copy comes first, since del takes the selection away.
        copy();
        del();
    }
}

void TEdit::Copy(QClipboard::Mode mode) const {
    const QString selected = selectedText();
    // Without a selection the clipboard keeps what it holds.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, mode);
}

void TEdit::Paste(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    // An empty clipboard still goes on when there is a selection, which insert then removes.
    if (!pasted.isEmpty() || hasSelectedText()) {
        SeparatorPending = true; // a paste is an undo step of its own
        insert(pasted);
        // AddCommand has cleared the flag; set again, it keeps what is typed next out of the
        // paste's run.
        SeparatorPending = true;
    }
}

// The edits, as a line edit makes them. Every change of the text goes through ReplaceText,
// every entry of the history through AddCommand.
void TEdit::ReplaceText(qsizetype from, qsizetype length, const QString& with) {
    // The direction found stays where the edit leaves the text before its deciding character
    // alone, or only adds to a text where no character decided.
    if (DirectionKnown && (Decided ? from < DecidedAt : !(from == Text.size() && length == 0)))
        DirectionKnown = false;
    // Text is the sole holder of its characters here, so they can be edited in place.
    if (Text.isDetached()) {
        Text.replace(from, length, with);
    } else { // shared with the history or the caller: built anew rather than copied, then edited
        QString edited;
        edited.reserve(Text.size() - length + with.size());
        edited.append(QStringView(Text).first(from))
            .append(with)
            .append(QStringView(Text).sliced(from + length));
        Text = std::move(edited);
    }
    Invalidate();
}

// Drops the entries that could still be redone, then adds the command in one of three ways: behind
// a Separator when one is pending, joined to the last entry when it carries on from it, or as a
// plain new entry. A Separator records Cursor, SelStart and SelEnd as they are at this call, so
// callers must set them beforehand to what a redo should restore.
void TEdit::AddCommand(TCommand command) {
    History.resize(UndoState);
    // A Separator is not put at the bottom of the history, nor next to another.
    if (SeparatorPending && UndoState > 0 && History.back().Kind != TKind::Separator) {
        History.push_back({TKind::Separator, Cursor, QString(), SelStart, SelEnd});
    } else if (!SeparatorPending && !History.empty() && History.back().Kind == command.Kind) {
        // Single steps in a row make one run, undone as their steps would be one by one.
        TCommand& last = History.back();
        const qsizetype end = last.Position + last.Chars.size();
        // Typing joins where the last insertion ends: "b" at 4 after "a" at 3 becomes "ab" at 3.
        // UndoState needs no change on these early returns, since the resize above made it the
        // size of History.
        if (command.Kind == TKind::Insert && command.Position == end) {
            last.Chars += command.Chars;
            return;
        }
        // Backspace runs towards the start, so the newer character goes in front: "b" removed at
        // 4, then "a" at 3, becomes "ab" at 3.
        if (command.Kind == TKind::Remove &&
            command.Position + command.Chars.size() == last.Position) {
            last.Chars.prepend(command.Chars);
            last.Position = command.Position;
            return;
        }
        // Delete removes at an unmoved position, so the characters are appended in the order they
        // went.
        if (command.Kind == TKind::Delete && command.Position == last.Position) {
            last.Chars += command.Chars;
            return;
        }
    }
    SeparatorPending = false;
    History.push_back(std::move(command));
    UndoState = History.size();
}

void TEdit::InternalInsert(const QString& text) {
    if (text.isEmpty())
        return;
    // A selection still standing is recorded first, so that undo can put it back.
    if (hasSelectedText())
        AddCommand({TKind::SetSelection, Cursor, QString(), SelStart, SelEnd});
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, static_cast<int>(Cursor), text);
        QAccessible::updateAccessibility(&event);
    }
    // As in a line edit, a mark that this insertion starts puts the cursor after its first
    // character, where a redo stops.
    const qsizetype at = Cursor;
    Cursor = at + 1;
    AddCommand({TKind::Insert, at, text});
    ReplaceText(at, 0, text);
    // For "abc" inserted at 2, a Separator started above records 3, while the cursor ends here at
    // 5.
    Cursor = at + text.size();
}

// Removes the one code unit at the cursor and does not move the cursor; for a backspace the caller
// must already have stepped it back. The flag chooses just the kind of command, which tells undo
// whether the cursor belongs after the restored characters or before them. At the end of the text
// it does nothing.
void TEdit::InternalDelete(bool backspace) {
    if (Cursor >= Text.size())
        return;
    if (hasSelectedText())
        AddCommand({TKind::SetSelection, Cursor, QString(), SelStart, SelEnd});
    AddCommand({backspace ? TKind::Remove : TKind::Delete, Cursor, QString(Text[Cursor])});
    if (QAccessible::isActive()) {
        QAccessibleTextRemoveEvent event(this, static_cast<int>(Cursor), QString(Text[Cursor]));
        QAccessible::updateAccessibility(&event);
    }
    ReplaceText(Cursor, 1, QString());
}

// Records the selection and then its text as two commands, so that undo restores the characters
// first and selects them again after. An empty range, or one that runs past the text, is left
// alone.
void TEdit::RemoveSelectedText() {
    if (SelStart >= SelEnd || SelEnd > Text.size())
        return;
    // Makes AddCommand put a Separator before the pair, which keeps the removal out of the typing
    // before it. What is inserted next joins this step.
    SeparatorPending = true;
    AddCommand({TKind::SetSelection, Cursor, QString(), SelStart, SelEnd});
    const bool inside = SelStart <= Cursor && Cursor < SelEnd;
    const QString removed = Text.mid(SelStart, SelEnd - SelStart);
    AddCommand({inside ? TKind::DeleteSelection : TKind::RemoveSelection, SelStart, removed});
    if (QAccessible::isActive()) {
        QAccessibleTextRemoveEvent event(this, static_cast<int>(SelStart), removed);
        QAccessible::updateAccessibility(&event);
    }
    ReplaceText(SelStart, SelEnd - SelStart, QString());
    // A cursor inside the removed range falls to its start, and one beyond it moves left by the
    // length removed. With 2 to 5 removed, 4 and 5 both become 2, and 8 becomes 5.
    if (Cursor > SelStart)
        Cursor -= std::min(Cursor, SelEnd) - SelStart;
    Deselect();
}

// The kinds of change that are single steps (the mark between steps among them); the others
// come with a selection.
bool TEdit::Basic(TKind kind) {
    // Rests on the order in which TKind declares its kinds: the single steps must stand before
    // RemoveSelection.
    return kind < TKind::RemoveSelection;
}

// A run's characters put back in the text, or taken out, as screen readers hear of it.
void TEdit::Apply(const TCommand& run, bool putBack) {
    if (QAccessible::isActive()) {
        const int at = static_cast<int>(run.Position);
        if (putBack) {
            QAccessibleTextInsertEvent event(this, at, run.Chars);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextRemoveEvent event(this, at, run.Chars);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (putBack)
        ReplaceText(run.Position, 0, run.Chars);
    else
        ReplaceText(run.Position, run.Chars.size(), QString());
}

// Undo goes back over the history until the kinds change where a step ends; a mark between
// steps is passed over. Redo goes forward the same way.
void TEdit::InternalUndo() {
    if (!isUndoAvailable())
        return;
    // The present selection refers to the text before the undo, so it goes; a SetSelection entry
    // met on the way brings back its own.
    Deselect();
    while (UndoState > 0) {
        const TCommand& c = History[--UndoState];
        const qsizetype n = c.Chars.size();
        switch (c.Kind) {
        case TKind::Separator:
            continue;
        case TKind::SetSelection:
            SelStart = c.SelStart;
            SelEnd = c.SelEnd;
            Cursor = c.Position;
            break;
        case TKind::Insert:
            Apply(c, false);
            Cursor = c.Position;
            break;
        default:
            Apply(c, true);
            // The cursor returns to where it was before the removal: "ab" taken at 3 by Backspace
            // puts it back at 5, while the same text taken by Delete leaves it at 3.
            Cursor = c.Kind == TKind::Remove || c.Kind == TKind::RemoveSelection ? c.Position + n
                                                                                 : c.Position;
            break;
        }
        if (UndoState > 0) {
            // A word typed over a selection is stored as Separator, SetSelection, RemoveSelection,
            // Insert. One undo takes back the Insert, the RemoveSelection and the SetSelection,
            // since the kinds that come with a selection do not end a step, and stops above the
            // Separator. The next undo passes over that mark.
            const TKind next = History[UndoState - 1].Kind;
            if (next != c.Kind && Basic(next) && (Basic(c.Kind) || next == TKind::Separator))
                break;
        }
    }
    EmitCursorPositionChanged();
}

void TEdit::InternalRedo() {
    if (!isRedoAvailable())
        return;
    Deselect();
    while (UndoState < History.size()) {
        const TCommand& c = History[UndoState++];
        switch (c.Kind) {
        // A Separator holds the cursor and selection of the moment it was made, so redo restores
        // them just as for SetSelection.
        case TKind::Separator:
        case TKind::SetSelection:
            SelStart = c.SelStart;
            SelEnd = c.SelEnd;
            Cursor = c.Position;
            break;
        case TKind::Insert:
            Apply(c, true);
            Cursor = c.Position + c.Chars.size();
            break;
        default:
            Apply(c, false);
            // A SetSelection redone just before may have selected the characters that are now
            // gone.
            SelStart = SelEnd = 0;
            Cursor = c.Position;
            break;
        }
        if (UndoState < History.size()) {
            // A Separator is taken together with the step before it: for Insert, Separator, Insert
            // the first redo applies the first Insert, runs over the Separator and stops. That
            // leaves UndoState at 2, where an undo of the second Insert leaves it too.
            const TKind next = History[UndoState].Kind;
            if (next != c.Kind && Basic(c.Kind) && next != TKind::Separator &&
                (Basic(next) || c.Kind == TKind::Separator))
                break;
        }
    }
    EmitCursorPositionChanged();
}

// Tells of an edit once it is complete: the selection if it is marked as changed, then the cursor.
void TEdit::FinishChange() {
    if (SelectionDirty) {
        SelectionDirty = false;
        SelectionChanged();
    }
    // EmitCursorPositionChanged returns at once when the cursor has not moved, so the input method
    // is told here that the text around it may have changed.
    if (Cursor == LastCursor)
        updateMicroFocus();
    EmitCursorPositionChanged();
}

// Moves the cursor and either drops the selection or, with mark, extends it. The position is not
// checked here, so the caller must pass one within the text.
void TEdit::MoveCursor(qsizetype position, bool mark) {
    CommitPreedit();
    // A real move ends the run of typing, so that undo does not join edits made in different
    // places.
    if (position != Cursor)
        SeparatorPending = true;
    if (mark) {
        // The anchor is the end of the selection away from the cursor, or the cursor itself when
        // it stands at neither end. With 2 to 5 selected and the cursor at 5, moving to 1 keeps 2
        // as the anchor and selects 1 to 2.
        qsizetype anchor = Cursor;
        if (SelEnd > SelStart && Cursor == SelStart)
            anchor = SelEnd;
        else if (SelEnd > SelStart && Cursor == SelEnd)
            anchor = SelStart;
        SelStart = std::min(anchor, position);
        SelEnd = std::max(anchor, position);
    } else {
        Deselect();
    }
    Cursor = position;
    if (mark || SelectionDirty) {
        SelectionDirty = false;
        SelectionChanged();
    }
    EmitCursorPositionChanged();
}

// A selection changed: screen readers hear of it (with the cursor), and the cursor shows only
// without one, as the style has it.
void TEdit::SelectionChanged() {
    // While a text is being composed, the cursor's visibility is left as it is.
    if (Preedit.isEmpty()) {
        QStyleOptionFrame option;
        InitStyleOption(&option);
        SetCursorVisible(
            hasSelectedText()
                ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this) != 0
                : hasFocus());
    }
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                            static_cast<int>(selectionEnd()));
        event.setCursorPosition(static_cast<int>(Cursor));
        QAccessible::updateAccessibility(&event);
    }
    update();
    updateMicroFocus();
}

// The cursor moved: screen readers hear of it where no selection says so already.
void TEdit::EmitCursorPositionChanged() {
    // LastCursor is the position last announced. An edit may move Cursor several times, and this
    // reports the net move, or nothing if the cursor came back.
    if (Cursor == LastCursor)
        return;
    LastCursor = Cursor;
    update();
    if (!hasSelectedText() && QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(Cursor));
        QAccessible::updateAccessibility(&event);
    }
    updateMicroFocus();
}

void TEdit::CommitPreedit() {
    if (Preedit.isEmpty())
        return;
    // The input method can answer at once with an inputMethodEvent, which takes the text in and
    // empties Preedit. If it does not, the composition is dropped below.
    QGuiApplication::inputMethod()->commit();
    if (Preedit.isEmpty())
        return;
    Preedit.clear();
    PreeditCursor = 0;
    PreeditFormats.clear();
    Invalidate();
}

void TEdit::Invalidate() {
    LayoutValid = false;
    update();
}

void TEdit::SetCursorVisible(bool visible) {
    if (CursorVisible == visible)
        return;
    CursorVisible = visible;
    update();
}

// Starts the blinking afresh with the cursor showing, so it stays solid while keys keep coming.
// The flash time covers one full cycle, on and off, so the timer runs at half of it: 1000 ms gives
// 500. Below 2 there is no timer and the cursor does not blink.
void TEdit::UpdateCursorBlinking() {
    BlinkTimer.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        BlinkTimer.start(flash / 2, this);
    BlinkOn = true;
    update();
}

void TEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == BlinkTimer.timerId()) {
        BlinkOn = !BlinkOn;
        update();
    } else if (event->timerId() == TripleClickTimer.timerId()) {
        // The timer would go on firing, so it is stopped by hand; once it is inactive, a click no
        // longer counts as the third.
        TripleClickTimer.stop();
    }
    QWidget::timerEvent(event);
}

void TEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        // These changes can alter the size or the order of the characters on screen, so the layout
        // is no longer valid.
        Invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// Keys, read in QLineEdit's order; Enter, Return, Escape and what the box does not use go on
// to the window.
void TEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        // A text still being composed is asked for before the key goes on, so that the window can
        // act on the complete text.
        QGuiApplication::inputMethod()->commit();
        QGuiApplication::inputMethod()->hide();
        event->ignore();
        return;
    }
    // The arrow keys follow the screen, while Cursor follows the order of the text. In a
    // right-to-left text the steps are reversed, so the right arrow goes back by one.
    const bool ltr = Direction() == Qt::LeftToRight;
    bool unknown = false;
    if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Paste) {
        // X11's Ctrl+Shift+Insert pastes the X11 selection.
        const bool selection = X11Keys() &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               event->key() == Qt::Key_Insert;
        Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::DeleteEndOfLine) {
        // The length may run past the end, and setSelection cuts it: from 3 in a text of 10 it
        // selects 3 to 10.
        setSelection(Cursor, Text.size());
        copy();
        del();
    } else if (event == QKeySequence::MoveToStartOfLine ||
               event == QKeySequence::MoveToStartOfBlock) {
        home(false);
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock) {
        end(false);
    } else if (event == QKeySequence::SelectStartOfLine ||
               event == QKeySequence::SelectStartOfBlock) {
        home(true);
    } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock) {
        end(true);
    } else if (event == QKeySequence::MoveToNextChar) {
        // Outside Windows an arrow ends a selection at its edge.
        if (hasSelectedText() && !WindowsKeys())
            MoveCursor(selectionEnd(), false);
        else
            cursorForward(false, ltr ? 1 : -1);
    } else if (event == QKeySequence::SelectNextChar) {
        cursorForward(true, ltr ? 1 : -1);
    } else if (event == QKeySequence::MoveToPreviousChar) {
        if (hasSelectedText() && !WindowsKeys())
            MoveCursor(selectionStart(), false);
        else
            cursorForward(false, ltr ? -1 : 1);
    } else if (event == QKeySequence::SelectPreviousChar) {
        cursorForward(true, ltr ? -1 : 1);
    } else if (event == QKeySequence::MoveToNextWord) {
        ltr ? cursorWordForward(false) : cursorWordBackward(false);
    } else if (event == QKeySequence::MoveToPreviousWord) {
        ltr ? cursorWordBackward(false) : cursorWordForward(false);
    } else if (event == QKeySequence::SelectNextWord) {
        ltr ? cursorWordForward(true) : cursorWordBackward(true);
    } else if (event == QKeySequence::SelectPreviousWord) {
        ltr ? cursorWordBackward(true) : cursorWordForward(true);
    } else if (event == QKeySequence::Delete) {
        del();
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (!hasSelectedText())
            cursorWordForward(true);
        if (hasSelectedText())
            del();
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (!hasSelectedText())
            cursorWordBackward(true);
        // Where the word move selects nothing, as at the start of the text, del would take the
        // character after the cursor instead.
        if (hasSelectedText())
            del();
    } else if (event == QKeySequence::DeleteCompleteLine) {
        setSelection(0, Text.size());
        copy();
        del();
    } else if (event->key() == Qt::Key_Backspace) {
        // Backspace with any modifier but Ctrl erases a character, with Ctrl a word.
        if (event->modifiers() & Qt::ControlModifier) {
            cursorWordBackward(true);
            del();
        } else {
            backspace();
        }
    } else {
        unknown = true;
    }

    // Typing is tried last, so a key bound to one of the commands above does not also insert its
    // text.
    if (unknown && IsTyped(event)) {
        insert(event->text());
        unknown = false;
    } else if (!unknown && QGuiApplication::clipboard()->supportsSelection()) {
        // Where the platform has a selection clipboard, a command may have changed the selection,
        // so it is offered anew; Copy does nothing if none is left.
        Copy(QClipboard::Selection);
    }
    if (unknown) {
        event->ignore();
        return;
    }
    event->accept();
    UpdateCursorBlinking();
}

// Keeps the window's shortcuts off the keys the box edits with, as QLineEdit does.
bool TEdit::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Qt sends this event before it tries the shortcuts. Accepting it makes the key come back
        // as an ordinary press, which keyPressEvent then handles.
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence::StandardKey edits[] = {
            QKeySequence::Copy,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::MoveToStartOfLine,
            QKeySequence::MoveToEndOfLine,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::SelectStartOfLine,
            QKeySequence::SelectEndOfLine,
            QKeySequence::SelectStartOfBlock,
            QKeySequence::SelectEndOfBlock,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectAll,
            QKeySequence::SelectEndOfDocument,
            QKeySequence::Paste,
            QKeySequence::Cut,
            QKeySequence::Redo,
            QKeySequence::Undo,
            QKeySequence::DeleteCompleteLine,
        };
        for (const QKeySequence::StandardKey edit : edits)
            if (key->matches(edit)) {
                key->accept();
                return true;
            }
        const Qt::KeyboardModifiers m = key->modifiers();
        if (m == Qt::NoModifier || m == Qt::ShiftModifier || m == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Left:
            case Qt::Key_Right:
                key->accept();
                return true;
            default:
                // Qt numbers the keys that stand for characters below Key_Escape, so plain or
                // shifted typing is claimed here, while function keys are left to the window.
                if (key->key() < Qt::Key_Escape) {
                    key->accept();
                    return true;
                }
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        UpdateCursorBlinking();
        break;
    case QEvent::ContextMenu:
        if (!Preedit.isEmpty()) // no menu while a text is being composed
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The mouse: a click places the cursor (Shift extends the selection), a drag selects (to an
// end of the text where it leaves the line far enough up or down), a double click selects a
// word and a third click everything; the middle button pastes the X11 selection, which every
// selection becomes. During a composition a click on the composed text is the input method's.
bool TEdit::SendMouseToInputMethod(QMouseEvent* event) {
    if (Preedit.isEmpty())
        return false;
    // The position found here counts the composed text as if it stood in Text at the cursor. With
    // the cursor at 5, a click at 7 is place 2 in Preedit.
    const qsizetype at = XToPosition(event->position().toPoint().x(), true) - Cursor;
    if (at < 0 || at > Preedit.size())
        return false;
    // The input method gets its click on the release. For a press, the returned true makes the
    // handler leave the cursor and the composition alone.
    if (event->type() == QEvent::MouseButtonRelease)
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, static_cast<int>(at));
    return true;
}

void TEdit::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Kept before the early returns, since mouseMoveEvent measures a drag from it.
    MousePressPoint = at;
    if (SendMouseToInputMethod(event) || event->button() == Qt::RightButton)
        return;
    // The third click must come before the timer runs out and close to the second one; otherwise
    // it places the cursor as a first click does.
    if (TripleClickTimer.isActive() &&
        (at - TripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    MoveCursor(XToPosition(at.x()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // A threshold of 0 turns the jump to an end of the text off.
        const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (threshold > 0 && at.y() > MousePressPoint.y() + threshold) {
            rtl ? home(true) : end(true);
        } else if (threshold > 0 && at.y() + threshold < MousePressPoint.y()) {
            rtl ? end(true) : home(true);
        } else if (!Preedit.isEmpty()) {
            // setSelection ends the composition, so it is not called until the drag has passed
            // over at least one position.
            const qsizetype start = XToPosition(MousePressPoint.x());
            const qsizetype current = XToPosition(at.x());
            if (start != current)
                setSelection(start, current - start);
        } else {
            MoveCursor(XToPosition(at.x()), true);
        }
    }
    SendMouseToInputMethod(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (SendMouseToInputMethod(event))
        return;
    if (QGuiApplication::clipboard()->supportsSelection()) {
        if (event->button() == Qt::LeftButton) {
            Copy(QClipboard::Selection);
        } else if (event->button() == Qt::MiddleButton) {
            // The press has already moved the cursor to the click and, with Shift, extended a
            // selection. The selection is dropped so that the paste adds to the text without
            // replacing a part of it.
            deselect();
            Paste(QClipboard::Selection);
        }
    }
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        SendMouseToInputMethod(event);
        return;
    }
    qsizetype position = XToPosition(event->position().toPoint().x(), true);
    if (!Preedit.isEmpty()) {
        // The composition ends; the click keeps to the text where it was.
        const qsizetype preeditAt = Cursor;
        const qsizetype inPreedit = position - Cursor;
        const qsizetype preeditLength = Preedit.size();
        const qsizetype length = Text.size();
        CommitPreedit();
        // The position counted the composed text, so it is converted to the text after the commit.
        // With the cursor at 5, 3 characters composed and 2 committed, a click at 12 becomes 12 +
        // 2 - 3 = 11, and one inside the composition is held between 5 and 7. If nothing was
        // committed, that inner click has no word left and becomes -1. The old values are read
        // before CommitPreedit, which changes them.
        const qsizetype grown = Text.size() - length;
        if (inPreedit >= 0 && inPreedit <= preeditLength)
            position = grown == 0 ? -1 : std::clamp(position, preeditAt, preeditAt + grown);
        else if (position > preeditAt)
            position += grown - preeditLength;
    }
    if (position >= 0)
        SelectWordAt(std::min(position, Text.size()));
    // Gives the next press one double-click interval in which to count as the third click.
    TripleClickTimer.start(QApplication::doubleClickInterval(), this);
    TripleClickPoint = event->position().toPoint();
}

void TEdit::SelectWordAt(qsizetype position) {
    // Searching back from one past the click finds the word that starts at the click and not the
    // one before it: in "ab cd" a click at 3 searches from 4 and stays at 3.
    const qsizetype next = std::min(position + 1, Text.size());
    const qsizetype start = WordBoundary(next, false);
    MoveCursor(start, false);
    qsizetype stop = WordBoundary(start, true);
    // The next boundary may lie beyond the spaces after the word, so they are trimmed: in "ab cd"
    // a boundary at 3 becomes 2. The trimming does not go back past the click.
    while (stop > position && Text[stop - 1].isSpace())
        --stop;
    MoveCursor(stop, true);
}

// Focus: reached by Tab (or a shortcut), the box selects its whole text; it loses its
// selection when the focus goes to another control.
void TEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText())
        selectAll();
    UpdateCursorBlinking();
    QStyleOptionFrame option;
    InitStyleOption(&option);
    if ((!hasSelectedText() && Preedit.isEmpty()) ||
        style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
        SetCursorVisible(true);
    update();
    QWidget::focusInEvent(event);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // A menu that opens or a window that loses activity keeps the selection, so the context menu's
    // Cut and Copy still have something to work on.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    SetCursorVisible(false);
    UpdateCursorBlinking();
    QWidget::focusOutEvent(event);
}

// Input methods, as a line edit takes them: what the method sends replaces the selection (and
// what it asks to replace), the text being composed is shown at the cursor with its formats.
void TEdit::inputMethodEvent(QInputMethodEvent* event) {
    // An event that repeats the same composition, for instance to move the cursor in it, is no
    // input and must not remove the selection.
    const bool input = !event->commitString().isEmpty() || event->preeditString() != Preedit ||
                       event->replacementLength() > 0;
    if (input)
        RemoveSelectedText();
    qsizetype c = Cursor; // the cursor after the commit
    // Counts the replaced characters that lie before the cursor. With the cursor at 10, a
    // replacement start of -3, length 2 and no commit text, Cursor goes to 7 for the removal below
    // and then to 10 - 2 = 8.
    if (event->replacementStart() <= 0)
        c += event->commitString().size() -
             std::min(-event->replacementStart(), event->replacementLength());
    Cursor = std::clamp<qsizetype>(Cursor + event->replacementStart(), 0, Text.size());
    if (event->replacementLength() > 0) {
        SelStart = Cursor;
        SelEnd = std::min(SelStart + event->replacementLength(), Text.size());
        RemoveSelectedText();
    }
    bool cursorChanged = false;
    bool selectionChange = false;
    if (!event->commitString().isEmpty()) {
        InternalInsert(event->commitString());
        cursorChanged = true;
    } else {
        Cursor = std::clamp<qsizetype>(c, 0, Text.size());
    }
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        // A selection's length may be negative: start 5 and length -2 put the cursor at 3 and,
        // after the swap, select 3 to 5.
        Cursor = std::clamp<qsizetype>(qsizetype(a.start) + a.length, 0, Text.size());
        if (a.length != 0) {
            SelStart = std::clamp<qsizetype>(a.start, 0, Text.size());
            SelEnd = Cursor;
            if (SelEnd < SelStart)
                std::swap(SelStart, SelEnd);
            selectionChange = true;
        } else {
            // An empty selection is announced only if it ends a real one.
            selectionChange |= SelStart != SelEnd;
            SelStart = SelEnd = 0;
        }
        cursorChanged = true;
    }
    // Kept to notice a cursor that moved just inside the composition, which
    // EmitCursorPositionChanged would not see.
    const int oldPreeditCursor = PreeditCursor;
    Preedit = event->preeditString();
    // The cursor stands at the end of the composed text unless a Cursor attribute places it;
    // length 0 in that attribute hides it.
    PreeditCursor = static_cast<int>(Preedit.size());
    PreeditHidesCursor = false;
    PreeditFormats.clear();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            PreeditCursor = a.start;
            PreeditHidesCursor = a.length == 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (f.isValid())
                PreeditFormats.append({a.start, a.length, f});
        }
    }
    Invalidate();
    if (cursorChanged)
        EmitCursorPositionChanged();
    else if (PreeditCursor != oldPreeditCursor)
        updateMicroFocus();
    if (input)
        FinishChange();
    if (selectionChange)
        SelectionChanged();
    event->accept();
}

// A text dragged from elsewhere goes in where it is dropped.
void TEdit::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the moves and the drop once the entry has been accepted, so the entry is handled as
    // a first move.
    dragMoveEvent(event);
}

void TEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    MoveCursor(XToPosition(event->position().toPoint().x()), false);
    // Set after the move, because MoveCursor can hide the cursor through SelectionChanged when the
    // box does not have the focus.
    CursorVisible = true;
    update();
}

void TEdit::dragLeaveEvent(QDragLeaveEvent*) {
    SetCursorVisible(false);
}

void TEdit::dropEvent(QDropEvent* event) {
    const QString dropped = event->mimeData()->text();
    if (dropped.isNull()) {
        event->ignore();
        update();
        return;
    }
    // insert works at the cursor and replaces a selection, so the cursor is first put at the drop
    // point and the selection dropped.
    MoveCursor(XToPosition(event->position().toPoint().x()), false);
    CursorVisible = false;
    event->acceptProposedAction();
    insert(dropped);
}

// The context menu of a line edit, shown without waiting for it to close.
void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto item = [menu](const char* label, QKeySequence::StandardKey key, bool enabled,
                       auto action) {
        QAction* created = menu->addAction(WithShortcut(label, key));
        created->setEnabled(enabled);
        // The menu is the context of these connections and a child of the box, so an action cannot
        // run once the box is destroyed.
        QObject::connect(created, &QAction::triggered, menu, action);
    };
    const bool selected = hasSelectedText();
    item("&Undo", QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    item("&Redo", QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    item("Cu&t", QKeySequence::Cut, selected, [this] { cut(); });
    item("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
    item("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
         [this] { paste(); });
    item("Delete", QKeySequence::UnknownKey, selected, [this] {
        // The entries were enabled when the menu opened, and the selection may have gone since, as
        // popup does not wait.
        if (!hasSelectedText())
            return;
        QGuiApplication::inputMethod()->reset();
        RemoveSelectedText();
        // What is typed after the deletion becomes an undo step of its own.
        SeparatorPending = true;
        FinishChange();
    });
    menu->addSeparator();
    const bool all = SelStart == 0 && SelEnd == Text.size();
    item("Select All", QKeySequence::SelectAll, !Text.isEmpty() && !all, [this] { selectAll(); });
    menu->popup(event->globalPos());
}

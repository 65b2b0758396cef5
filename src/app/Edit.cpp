#include "Edit.h"

#include "EditAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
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
#include <QStyleHints>

#include <algorithm>

namespace {

// Whether a key's text is typed into the box (QLineEdit's rule).
bool IsTyped(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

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
    setAttribute(Qt::WA_KeyCompression);
    setMouseTracking(true);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setText(text);
}

void TEdit::setText(const QString& text) {
    if (!Preedit.isEmpty()) { // a composition still going on ends in the old text
        QGuiApplication::inputMethod()->reset();
        Preedit.clear();
        PreeditFormats.clear();
    }
    const QString old = Text;
    Text = text;
    Cursor = Anchor = Text.size();
    History.clear();
    Done = 0;
    Separated = true;
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, Text);
        QAccessible::updateAccessibility(&event);
    }
    Changed();
}

void TEdit::setCursorPosition(qsizetype position) {
    MoveCursor(std::clamp<qsizetype>(position, 0, Text.size()), false);
}

void TEdit::setSelection(qsizetype start, qsizetype length) {
    start = std::clamp<qsizetype>(start, 0, Text.size());
    MoveCursor(start, false);
    MoveCursor(std::clamp<qsizetype>(start + length, 0, Text.size()), true);
}

QString TEdit::selectedText() const {
    return hasSelectedText() ? Text.mid(selectionStart(), selectionEnd() - selectionStart())
                             : QString();
}

qsizetype TEdit::selectionStart() const {
    return hasSelectedText() ? std::min(Cursor, Anchor) : -1;
}

qsizetype TEdit::selectionEnd() const {
    return hasSelectedText() ? std::max(Cursor, Anchor) : -1;
}

void TEdit::selectAll() {
    MoveCursor(0, false);
    MoveCursor(Text.size(), true);
}

void TEdit::deselect() {
    MoveCursor(Cursor, false);
}

void TEdit::home(bool mark) {
    MoveCursor(0, mark);
}

void TEdit::end(bool mark) {
    MoveCursor(Text.size(), mark);
}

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

void TEdit::insert(const QString& text) {
    if (hasSelectedText())
        Replace(selectionStart(), selectionEnd(), text, TKind::Other);
    else
        Replace(Cursor, Cursor, text, TKind::Typed);
}

void TEdit::backspace() {
    if (hasSelectedText()) {
        Replace(selectionStart(), selectionEnd(), QString(), TKind::Other);
    } else if (Cursor > 0) {
        // One character goes: a mark after its base, but never half a surrogate pair.
        qsizetype from = Cursor - 1;
        if (from > 0 && Text[from].isLowSurrogate() && Text[from - 1].isHighSurrogate())
            --from;
        Replace(from, Cursor, QString(), TKind::Backspace);
    }
}

void TEdit::del() {
    if (hasSelectedText())
        Replace(selectionStart(), selectionEnd(), QString(), TKind::Other);
    else if (Cursor < Text.size())
        Replace(Cursor, NextCursorPosition(Cursor), QString(), TKind::Delete);
}

void TEdit::undo() {
    if (Done == 0)
        return;
    ApplyChange(History[--Done], false);
    Separated = true;
}

void TEdit::redo() {
    if (Done == History.size())
        return;
    ApplyChange(History[Done++], true);
    Separated = true;
}

void TEdit::copy() const {
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TEdit::cut() {
    if (hasSelectedText()) {
        copy();
        del();
    }
}

void TEdit::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty() || hasSelectedText()) {
        Separated = true;
        insert(pasted);
        Separated = true;
    }
}

// The edits. Every change of the text goes through Replace, undo and redo through ApplyChange.
void TEdit::Replace(qsizetype from, qsizetype to, const QString& with, TKind kind) {
    if (from == to && with.isEmpty())
        return;
    History.resize(Done);
    TChange* last = Done > 0 && !Separated ? &History.back() : nullptr;
    // Characters typed in a row, or erased in a row, are undone together.
    const bool merges = last != nullptr && last->Kind == kind;
    if (merges && kind == TKind::Typed && from == last->Position + last->Inserted.size()) {
        last->Inserted += with;
    } else if (merges && kind == TKind::Backspace && to == last->Position) {
        last->Position = from;
        last->Removed.prepend(QStringView(Text).sliced(from, to - from));
    } else if (merges && kind == TKind::Delete && from == last->Position) {
        last->Removed += QStringView(Text).sliced(from, to - from);
    } else {
        History.push_back({kind, from, Text.mid(from, to - from), with, Cursor, Anchor});
    }
    Done = History.size();
    Separated = kind == TKind::Other;

    const bool accessible = QAccessible::isActive();
    if (accessible && to > from) {
        QAccessibleTextRemoveEvent removed(this, static_cast<int>(from), Text.mid(from, to - from));
        QAccessible::updateAccessibility(&removed);
    }
    Text.replace(from, to - from, with);
    Cursor = Anchor = from + with.size();
    if (accessible && !with.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(from), with);
        QAccessible::updateAccessibility(&inserted);
    }
    Changed();
}

void TEdit::ApplyChange(const TChange& change, bool forward) {
    const QString& out = forward ? change.Removed : change.Inserted;
    const QString& in = forward ? change.Inserted : change.Removed;
    Text.replace(change.Position, out.size(), in);
    if (forward) {
        Cursor = Anchor = change.Position + in.size();
    } else {
        Cursor = change.CursorBefore;
        Anchor = change.AnchorBefore;
    }
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, static_cast<int>(change.Position), out, in);
        QAccessible::updateAccessibility(&event);
    }
    Changed();
}

void TEdit::Changed() {
    Invalidate();
    CursorMoved();
}

void TEdit::MoveCursor(qsizetype position, bool mark) {
    if (position != Cursor)
        Separated = true;
    const bool selectionChanges = mark ? position != Cursor : Anchor != Cursor;
    Cursor = position;
    if (!mark)
        Anchor = position;
    if (selectionChanges && QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(std::min(Cursor, Anchor)),
                                            static_cast<int>(std::max(Cursor, Anchor)));
        event.setCursorPosition(static_cast<int>(Cursor));
        QAccessible::updateAccessibility(&event);
    }
    CursorMoved();
}

void TEdit::CursorMoved() {
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(Cursor));
        QAccessible::updateAccessibility(&event);
    }
    RestartBlink();
    update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TEdit::Invalidate() {
    LayoutValid = false;
    update();
}

void TEdit::RestartBlink() {
    BlinkTimer.stop();
    CursorOn = hasFocus();
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && period > 0)
        BlinkTimer.start(period, this);
}

void TEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == BlinkTimer.timerId()) {
        CursorOn = !CursorOn;
        update();
    } else if (event->timerId() == TripleClickTimer.timerId()) {
        TripleClickTimer.stop();
    }
    QWidget::timerEvent(event);
}

void TEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        Invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// Keys, as QLineEdit reads them; Enter, Return, Escape and what the box does not use go on to
// the window.
void TEdit::keyPressEvent(QKeyEvent* event) {
    const bool ltr = Text.isEmpty()
                         ? QGuiApplication::inputMethod()->inputDirection() != Qt::RightToLeft
                         : !Laid().text().isRightToLeft();
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        event->ignore();
        return;
    }
    bool unknown = false;
    if (event == QKeySequence::Undo)
        undo();
    else if (event == QKeySequence::Redo)
        redo();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::Paste)
        paste();
    else if (event == QKeySequence::Cut)
        cut();
    else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::MoveToStartOfBlock)
        home(false);
    else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock)
        end(false);
    else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock)
        home(true);
    else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock)
        end(true);
    else if (event == QKeySequence::MoveToNextChar)
        cursorForward(false, ltr ? 1 : -1);
    else if (event == QKeySequence::SelectNextChar)
        cursorForward(true, ltr ? 1 : -1);
    else if (event == QKeySequence::MoveToPreviousChar)
        cursorForward(false, ltr ? -1 : 1);
    else if (event == QKeySequence::SelectPreviousChar)
        cursorForward(true, ltr ? -1 : 1);
    else if (event == QKeySequence::MoveToNextWord)
        ltr ? cursorWordForward(false) : cursorWordBackward(false);
    else if (event == QKeySequence::MoveToPreviousWord)
        ltr ? cursorWordBackward(false) : cursorWordForward(false);
    else if (event == QKeySequence::SelectNextWord)
        ltr ? cursorWordForward(true) : cursorWordBackward(true);
    else if (event == QKeySequence::SelectPreviousWord)
        ltr ? cursorWordBackward(true) : cursorWordForward(true);
    else if (event == QKeySequence::Delete)
        del();
    else if (event == QKeySequence::DeleteEndOfWord) {
        cursorWordForward(true);
        del();
    } else if (event == QKeySequence::DeleteStartOfWord) {
        cursorWordBackward(true);
        del();
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0)
        backspace();
    else
        unknown = true;

    if (unknown && IsTyped(event)) {
        insert(event->text());
        unknown = false;
    }
    if (unknown)
        event->ignore();
    else
        event->accept();
}

// Keeps the window's shortcuts off the keys the box edits with, as QLineEdit does.
bool TEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence::StandardKey edits[] = {QKeySequence::Copy,
                                                   QKeySequence::Paste,
                                                   QKeySequence::Cut,
                                                   QKeySequence::Redo,
                                                   QKeySequence::Undo,
                                                   QKeySequence::SelectAll,
                                                   QKeySequence::Delete,
                                                   QKeySequence::DeleteStartOfWord,
                                                   QKeySequence::DeleteEndOfWord,
                                                   QKeySequence::MoveToNextChar,
                                                   QKeySequence::MoveToPreviousChar,
                                                   QKeySequence::MoveToNextWord,
                                                   QKeySequence::MoveToPreviousWord,
                                                   QKeySequence::MoveToStartOfLine,
                                                   QKeySequence::MoveToEndOfLine,
                                                   QKeySequence::SelectNextChar,
                                                   QKeySequence::SelectPreviousChar,
                                                   QKeySequence::SelectNextWord,
                                                   QKeySequence::SelectPreviousWord,
                                                   QKeySequence::SelectStartOfLine,
                                                   QKeySequence::SelectEndOfLine};
        for (const QKeySequence::StandardKey edit : edits)
            if (key->matches(edit)) {
                key->accept();
                return true;
            }
        if (IsTyped(key) || key->key() == Qt::Key_Backspace) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The mouse: a click places the cursor (Shift extends the selection), a drag selects, a
// double click selects a word and a third click everything; the middle button pastes the
// X11 selection, which a selection made with the mouse becomes.
void TEdit::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton)
        return;
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection()) {
            MoveCursor(XToPosition(at.x()), false);
            insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        return;
    }
    if (TripleClickTimer.isActive() &&
        (at - TripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    MoveCursor(XToPosition(at.x()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        MoveCursor(XToPosition(event->position().toPoint().x()), true);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hasSelectedText() &&
        QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    SelectWordAt(XToPosition(event->position().toPoint().x()));
    TripleClickTimer.start(QApplication::doubleClickInterval(), this);
    TripleClickPoint = event->position().toPoint();
}

void TEdit::SelectWordAt(qsizetype position) {
    qsizetype next = std::min(position + 1, Text.size());
    const qsizetype start = WordBoundary(next, false);
    qsizetype stop = WordBoundary(start, true);
    while (stop > position && stop > start && Text[stop - 1].isSpace())
        --stop;
    MoveCursor(start, false);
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
    RestartBlink();
    update();
    QWidget::focusInEvent(event);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    BlinkTimer.stop();
    CursorOn = false;
    update();
    QWidget::focusOutEvent(event);
}

// Input methods: the committed text replaces the selection (and what the method asks to
// replace), the text being composed is shown at the cursor with the method's formats.
void TEdit::inputMethodEvent(QInputMethodEvent* event) {
    const bool input = !event->commitString().isEmpty() || event->preeditString() != Preedit ||
                       event->replacementLength() > 0;
    if (input && hasSelectedText())
        Replace(selectionStart(), selectionEnd(), QString(), TKind::Other);
    if (event->replacementLength() > 0 || !event->commitString().isEmpty()) {
        const qsizetype from =
            std::clamp<qsizetype>(Cursor + event->replacementStart(), 0, Text.size());
        const qsizetype to =
            std::clamp<qsizetype>(from + event->replacementLength(), 0, Text.size());
        Separated = true;
        Replace(from, to, event->commitString(), TKind::Other);
    }
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Selection) {
            const qsizetype start = std::clamp<qsizetype>(a.start, 0, Text.size());
            const qsizetype stop = std::clamp<qsizetype>(a.start + a.length, 0, Text.size());
            Anchor = start;
            Cursor = stop;
        }
    Preedit = event->preeditString();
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
    CursorMoved();
    event->accept();
}

// A text dragged from elsewhere goes in where it is dropped.
void TEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText())
        return;
    MoveCursor(XToPosition(event->position().toPoint().x()), false);
    event->acceptProposedAction();
}

void TEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText())
        return;
    MoveCursor(XToPosition(event->position().toPoint().x()), false);
    Separated = true;
    insert(event->mimeData()->text());
    Separated = true;
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

// The context menu of a line edit.
void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    auto item = [&menu](const char* label, QKeySequence::StandardKey key, bool enabled,
                        auto action) {
        QAction* created = menu.addAction(WithShortcut(label, key));
        created->setEnabled(enabled);
        QObject::connect(created, &QAction::triggered, &menu, action);
    };
    const bool selected = hasSelectedText();
    item("&Undo", QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    item("&Redo", QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    item("Cu&t", QKeySequence::Cut, selected, [this] { cut(); });
    item("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    item("&Paste", QKeySequence::Paste, clipboard != nullptr && clipboard->hasText(),
         [this] { paste(); });
    item("Delete", QKeySequence::UnknownKey, selected, [this] { del(); });
    menu.addSeparator();
    const bool all = selectionStart() == 0 && selectionEnd() == Text.size();
    item("Select All", QKeySequence::SelectAll, !Text.isEmpty() && !all, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

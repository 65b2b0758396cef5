#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <vector>

class QStyleOptionFrame;

// A single-line edit box for texts of any length. The text is held whole, but only a stretch of
// a few thousand characters around the cursor is ever laid out and painted, so that typing,
// pasting and painting take the same time at ten characters or ten million. It looks and
// answers as a line edit, event for event: the style's frame and colours, the keys, mouse,
// both clipboards, undo steps and input methods; its members that QLineEdit also has keep
// QLineEdit's names and meaning.
class TEdit : public QWidget {
public:
    TEdit(const QString& text, QWidget* parent);

    QString text() const { return Text; }
    void setText(const QString& text); // the cursor at the end, no selection, no undo history
    qsizetype cursorPosition() const { return Cursor; }
    void setCursorPosition(qsizetype position);           // a position past the end is ignored
    void setSelection(qsizetype start, qsizetype length); // the cursor ends at start + length
    bool hasSelectedText() const { return !Text.isEmpty() && SelEnd > SelStart; }
    QString selectedText() const;
    qsizetype selectionStart() const { return hasSelectedText() ? SelStart : -1; }
    qsizetype selectionEnd() const { return hasSelectedText() ? SelEnd : -1; }
    void selectAll();
    void deselect();
    void home(bool mark);
    void end(bool mark);
    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1);
    void cursorWordForward(bool mark);
    void cursorWordBackward(bool mark);
    void insert(const QString& text); // in place of the selection
    void backspace();
    void del();
    bool isUndoAvailable() const { return UndoState > 0; }
    bool isRedoAvailable() const { return UndoState < History.size(); }
    void undo();
    void redo();
    void copy() const { Copy(QClipboard::Clipboard); }
    void cut();
    void paste() { Paste(QClipboard::Clipboard); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Where the character at a position is drawn, in the box's coordinates (empty when out of
    // sight), and the position nearest a point; for screen readers.
    QRect CharacterRect(qsizetype position) const;
    qsizetype PositionAt(QPoint point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The undo history, as a line edit keeps it, each entry a run of one kind of change: an
    // undo or redo step goes over the runs until the kinds change in the way that ends a step.
    enum class TKind {
        Separator,
        Insert,
        Remove,
        Delete,
        RemoveSelection,
        DeleteSelection,
        SetSelection
    };
    struct TCommand {
        TKind Kind;
        qsizetype Position; // the run's first position; the cursor for the two marks
        QString Chars;      // the characters inserted or removed, in the text's order
        qsizetype SelStart = 0, SelEnd = 0;
    };

    QString Text;
    qsizetype Cursor = 0;
    qsizetype SelStart = 0; // the selection is [SelStart, SelEnd) where SelEnd > SelStart
    qsizetype SelEnd = 0;
    qsizetype LastCursor = -1; // the cursor last reported
    bool SelectionDirty = false;
    std::vector<TCommand> History;
    std::size_t UndoState = 0; // History[0, UndoState) is applied
    bool SeparatorPending = false;

    // The text's direction from its first strong character, as QString::isRightToLeft finds
    // it, kept with where the scan stopped so that an edit after that point costs nothing.
    mutable bool DirectionKnown = false;
    mutable bool RightToLeft = false;
    mutable bool Decided = false;    // by a strong character, not by the end of the text
    mutable qsizetype DecidedAt = 0; // just past the deciding character, or the length
    mutable int OpenIsolates = 0;    // at DecidedAt, where no strong character decided

    QString Preedit; // the input method's text being composed, shown at the cursor
    int PreeditCursor = 0;
    bool PreeditHidesCursor = false;
    QList<QTextLayout::FormatRange> PreeditFormats;

    // The laid-out stretch [ViewStart, ViewEnd) of the text, and how far it is scrolled.
    mutable QTextLayout Layout;
    mutable bool LayoutValid = false;
    mutable qsizetype ViewStart = 0;
    mutable qsizetype ViewEnd = 0;
    mutable int HScroll = 0;
    mutable qsizetype SeenFrom = 0; // the part of the text in sight at the last scroll
    mutable qsizetype SeenTo = 0;

    QBasicTimer BlinkTimer;
    bool BlinkOn = true;
    bool CursorVisible = false;
    QBasicTimer TripleClickTimer;
    QPoint TripleClickPoint;
    QPoint MousePressPoint;

    void InitStyleOption(QStyleOptionFrame* option) const;
    QRect ContentsRect() const;
    QRect LineRect() const;
    const QTextLayout& Laid() const;
    void LayOut() const;
    void Scroll() const;
    void Invalidate();
    Qt::LayoutDirection Direction() const;
    bool LaidRightToLeft() const;
    qsizetype LayoutPosition(qsizetype position) const;
    qsizetype NextCursorPosition(qsizetype position) const;
    qsizetype PreviousCursorPosition(qsizetype position) const;
    qsizetype WordBoundary(qsizetype position, bool forward) const;
    qsizetype XToPosition(int x,
                          bool inLayout = false) const; // inLayout: with the composed text counted
    QRect RectForPosition(qsizetype position) const;
    QRect CursorRect() const;
    qsizetype Anchor() const;

    void MoveCursor(qsizetype position, bool mark);
    void CommitPreedit();
    void AddCommand(TCommand command);
    void InternalInsert(const QString& text);
    void InternalDelete(bool backspace);
    void RemoveSelectedText();
    void ReplaceText(qsizetype from, qsizetype length, const QString& with);
    static bool Basic(TKind kind);
    void Apply(const TCommand& run, bool putBack);
    void InternalUndo();
    void InternalRedo();
    void Deselect() {
        SelectionDirty |= SelEnd > SelStart;
        SelStart = SelEnd = 0;
    }
    void FinishChange();
    void SelectionChanged();
    void EmitCursorPositionChanged();
    void Copy(QClipboard::Mode mode) const;
    void Paste(QClipboard::Mode mode);
    void SelectWordAt(qsizetype position);
    bool SendMouseToInputMethod(QMouseEvent* event);
    void SetCursorVisible(bool visible);
    void UpdateCursorBlinking();
};

#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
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
// answers as a line edit: the style's frame and colours, the keys, mouse, clipboard, undo and
// input methods; its members that QLineEdit also has keep QLineEdit's names and meaning.
class TEdit : public QWidget {
public:
    TEdit(const QString& text, QWidget* parent);

    QString text() const { return Text; }
    void setText(const QString& text); // the cursor at the end, no selection, no undo history
    qsizetype cursorPosition() const { return Cursor; }
    void setCursorPosition(qsizetype position);
    void setSelection(qsizetype start, qsizetype length); // the cursor ends at start + length
    bool hasSelectedText() const { return Cursor != Anchor; }
    QString selectedText() const;
    qsizetype selectionStart() const; // -1 without a selection
    qsizetype selectionEnd() const;   // -1 without a selection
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
    bool isUndoAvailable() const { return Done > 0; }
    bool isRedoAvailable() const { return Done < History.size(); }
    void undo();
    void redo();
    void copy() const;
    void cut();
    void paste();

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
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What one edit did, to be undone and redone: at Position, Removed gave way to Inserted.
    enum class TKind { Typed, Backspace, Delete, Other };
    struct TChange {
        TKind Kind;
        qsizetype Position;
        QString Removed;
        QString Inserted;
        qsizetype CursorBefore, AnchorBefore;
    };

    QString Text;
    qsizetype Cursor = 0;
    qsizetype Anchor = 0; // the other end of the selection; equal to Cursor without one
    std::vector<TChange> History;
    std::size_t Done = 0;  // History[0, Done) is applied
    bool Separated = true; // the next edit does not merge with the last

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
    bool CursorOn = false;
    QBasicTimer TripleClickTimer;
    QPoint TripleClickPoint;

    void InitStyleOption(QStyleOptionFrame* option) const;
    QRect LineRect() const;
    const QTextLayout& Laid() const;
    void LayOut() const;
    void Scroll() const;
    void Invalidate();
    qsizetype LayoutPosition(qsizetype position) const;
    qsizetype NextCursorPosition(qsizetype position) const;
    qsizetype PreviousCursorPosition(qsizetype position) const;
    qsizetype WordBoundary(qsizetype position, bool forward) const;
    qsizetype XToPosition(int x) const;

    void MoveCursor(qsizetype position, bool mark);
    void Replace(qsizetype from, qsizetype to, const QString& with, TKind kind);
    void ApplyChange(const TChange& change, bool forward);
    void SelectWordAt(qsizetype position);
    void Changed();
    void CursorMoved();
    void RestartBlink();
};

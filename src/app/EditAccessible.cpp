/*
 * Answers Qt's accessibility queries for an edit box by passing them to the box itself. A factory,
 * installed once, gives Qt one adapter per box, and Qt then asks that adapter for its text and
 * editable-text interfaces. The adapter holds no text, cursor or selection of its own: each answer
 * is read from the widget at the time of the call, and edits go through the widget's public
 * methods. Offsets from outside are clamped before an edit or a cut of the text.
 */
#include "EditAccessible.h"

#include "Edit.h"
#include "TextBoundaries.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace {

class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TEditAccessible(TEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The caller casts the void pointer straight back to the interface it asked for, so each
    // branch must first convert to that base: with three bases, the address of the object itself
    // would be wrong for the second and third.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        const QString value = t == QAccessible::Value ? Edit()->text() : QString();
        return value.isEmpty() ? QAccessibleWidget::text(t) : value;
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            Edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // The text interface.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = static_cast<int>(Edit()->selectionStart());
            *end = static_cast<int>(Edit()->selectionEnd());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    // The box holds a single selection, so adding one replaces the current one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return static_cast<int>(Edit()->cursorPosition()); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        const QString all = Edit()->text();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        // Clamped against the start already clamped, so the length is never negative: on a text of
        // 5, (3, 1) becomes (3, 3) and gives nothing, and (-2, 99) gives the whole text.
        end = std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect r = Edit()->CharacterRect(offset);
        return r.isNull() ? QRect() : QRect(Edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        // The box looks only at the horizontal coordinate, so a point above or below the line
        // still finds a position.
        return static_cast<int>(Edit()->PositionAt(Edit()->mapFromGlobal(point)));
    }
    // The box scrolls to follow its cursor, so the cursor itself moves to the substring's end.
    void scrollToSubstring(int, int end) override { Edit()->setCursorPosition(end); }
    // Qt's own answers spin for good at some offsets (a word or a sentence at the end).
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return Answer(offset, type, TTextSide::Before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return Answer(offset, type, TTextSide::At, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return Answer(offset, type, TTextSide::After, start, end);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    // The editable text interface.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    // Offsets beyond the text are taken at its ends, so that an edit never lands elsewhere.
    void insertText(int offset, const QString& text) override {
        // The box ignores a position past its end: unclamped, offset 12 in a text of 5 would leave
        // the cursor, and so the insertion, where it was.
        Edit()->setCursorPosition(std::clamp<qsizetype>(offset, 0, Edit()->text().size()));
        Edit()->insert(text);
    }
    void replaceText(int start, int end, const QString& text) override {
        const qsizetype n = Edit()->text().size();
        const qsizetype from = std::clamp<qsizetype>(start, 0, n);
        // A reversed range becomes empty at its start: (4, 2) inserts at 4 and removes nothing.
        const qsizetype to = std::clamp<qsizetype>(end, from, n);
        Edit()->setSelection(from, to - from);
        Edit()->insert(text);
    }

private:
    TEdit* Edit() const { return static_cast<TEdit*>(widget()); }

    // An offset of -2 stands for the cursor.
    QString Answer(int offset, QAccessible::TextBoundaryType type, TTextSide side, int* start,
                   int* end) const {
        const TTextItem item =
            TextItem(Edit()->text(), offset == -2 ? cursorPosition() : offset, type, side);
        *start = item.Start;
        *end = item.End;
        return item.Text;
    }
};

// The class name can't tell these boxes apart, as TEdit declares no Q_OBJECT and reports itself as
// QWidget; hence the dynamic cast. Null leaves the object to Qt's other factories, and Qt owns the
// adapter returned.
QAccessibleInterface* EditFactory(const QString&, QObject* object) {
    if (auto* edit = dynamic_cast<TEdit*>(object))
        return new TEditAccessible(edit);
    return nullptr;
}

} // namespace

void InstallEditAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(EditFactory);
        return true;
    }();
    (void)installed;
}

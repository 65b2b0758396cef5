#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <vector>

class QMimeData;

// A read-only view of a text of any length, whole and selectable, that shows at once: the text
// is held in paragraphs of bounded length (its own lines, cut into pieces where longer), so
// that only the paragraphs in sight are ever laid out, each wrapped to the view's width. A
// copy or a drag gives the selected part of the text as it is, without the cuts.
class TLongTextView : public QPlainTextEdit {
public:
    TLongTextView(const QString& text, QWidget* parent);

    const QString& Text() const { return Whole; }

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString Whole;
    std::vector<qsizetype> Starts; // where each paragraph of the view starts in the text

    qsizetype TextPosition(int position) const;
};

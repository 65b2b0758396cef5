#pragma once

#include "Controls.h"
#include "Edit.h"
#include "KVZBitmap.h"
#include "TestSeed.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const QRect& r) {
    return out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

// What an error box showed.
struct TShownBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
    Qt::WindowModality Modality;
};

// The box text for a refused text: the text quoted as typed, each of its lines set apart by a
// first-strong isolate and its pop; kind is "entière" or "en virgule flottante".
inline QString Refusal(QString typed, const char* kind) {
    typed.replace(QStringLiteral("\n"), QString::fromUtf8("\u2069\n\u2068"));
    return QString::fromUtf8("'\u2068") + typed +
           QString::fromUtf8("\u2069' n'est pas une valeur %1 correcte.")
               .arg(QString::fromUtf8(kind));
}

// Counts the paints that reach a widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// The real window, shown, in a comma locale, its generator seeded by TestSeed; every error box
// is recorded instead of blocking, and handed to OnBox first when that is set.
class TWindowFixture : public ::testing::Test {
protected:
    std::vector<TShownBox> Boxes;
    std::function<void(QMessageBox&)> OnBox;
    std::unique_ptr<TForm1> Form;
    TPaintCounter Paints;

    void SetUp() override {
        UseSeparator(QLocale::French);
        Form = std::make_unique<TForm1>();
        Form->ErrorBoxRunner = [this](QMessageBox& box) {
            Boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                             box.windowModality()});
            if (OnBox)
                OnBox(box);
        };
        Form->SeedRandom(TestSeed(20261222));
        BeforeShow();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->PaintBox1->installEventFilter(&Paints);
    }

    // Called with the window made and not yet shown.
    virtual void BeforeShow() {}

    void TearDown() override {
        Form.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Switches the locale and tells the window, as the system does when settings change.
    void UseSeparator(QLocale::Language language) {
        QLocale::setDefault(QLocale(language));
        if (Form) {
            QEvent change(QEvent::LocaleChange);
            QApplication::sendEvent(Form.get(), &change);
        }
    }

    const TKVZBitmap& Picture() const { return *Form->Picture(); }

    std::map<TColor, int> Histogram() const {
        std::map<TColor, int> colours;
        for (int y = 0; y < Picture().Height(); ++y)
            for (int x = 0; x < Picture().Width(); ++x)
                ++colours[Picture().Pixel(x, y)];
        return colours;
    }

    std::vector<std::uint32_t> Snapshot() const {
        const std::uint32_t* p = Picture().Rgb32();
        return std::vector<std::uint32_t>(p, p + Picture().Width() * Picture().Height());
    }

    QString OnlyBoxText() const {
        return Boxes.size() == 1 ? Boxes[0].Text : QString("<%1 boxes>").arg(Boxes.size());
    }
};

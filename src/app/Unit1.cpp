/*
 * Builds the main window and connects its buttons to the computation held in Actions. A press
 * collects the texts of the fields, runs the action with the current decimal separator and, when
 * the action reports success, repaints the drawing area and renews its spoken description.
 * Start-up and presses both run through one wrapper that shows the busy cursor and turns an
 * exception into an error box. Painting only copies the bitmap that Actions holds at that moment,
 * so it can happen at any time.
 */
#include "Unit1.h"

#include "Controls.h"
#include "Edit.h"
#include "ErrorBox.h"
#include "ErrorText.h"
#include "FrameFitter.h"
#include "KVZDescription.h"
#include "KVZFailure.h"
#include "Placement.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace {

// The client area that holds every control.
const QSize ClientSize(688, 446);

QFont WindowFont() {
    QFont font;
    // Liberation Sans has nearly the metrics of MS Sans Serif at this size, so the captions fit.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // The size is in pixels, not points, because the controls stand at fixed pixel positions and
    // must not outgrow them on a screen with another DPI.
    font.setPixelSize(11);
    return font;
}

// Shows the busy cursor for as long as a handler runs.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack, and a copy would pop it a second time.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

QIcon ProgramIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/demobivista-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/demobivista-128.png"), QSize(128, 128));
    return icon;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Bivista 1.0"));
    setWindowIcon(ProgramIcon());
    // The font comes before the controls: the labels take their size from it as they are made.
    setFont(WindowFont());
    CreateControls();
    NameForScreenReaders();
    const QScreen* screen = QGuiApplication::screenAt(StartFrame.topLeft());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen at the frame's top left corner the primary one counts; with no screen at all
    // the frame is used unmoved.
    const QRect outer =
        screen != nullptr ? NearestOnScreen(StartFrame, screen->availableGeometry()) : StartFrame;
    move(outer.topLeft());
    // This gives the client area the size of the whole frame for now, as the frame's margins are
    // not known yet. The fitter, a child of this window, takes them off later: margins of 8 across
    // and 34 down would leave 688 x 446, just the size of the client area.
    resize(outer.size());
    Fitter = new TFrameFitter(this, outer);
    // The separator must be read before the first description, which is formed with it. The
    // controls must exist before FormCreate, which asks the drawing area for its size.
    ReadDecimalSeparator();
    RunHandler([this] { FormCreate(); });
    Describe();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Scroller = new QScrollArea(this);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroller);

    Client = new QWidget;
    // The size is fixed, so a smaller window gets scroll bars and the controls keep their places.
    Client->setFixedSize(ClientSize);
    QPalette palette = Client->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    Client->setPalette(palette);
    Client->setAutoFillBackground(true);
    // The scroll area takes ownership of the client here. Doing it before the labels are made puts
    // them in the window's tree, so that they inherit its font before they are measured.
    Scroller->setWidget(Client);

    PaintBox1 = new TPaintBox(Client);
    PaintBox1->setGeometry(24, 32, 473, 369);
    PaintBox1->OnPaint = [this](QPainter& painter) { PaintPaint(painter); };

    auto label = [this](int left, int top, const char* caption) {
        auto* created = new QLabel(QString::fromUtf8(caption), Client);
        created->setTextFormat(Qt::PlainText);
        created->move(left, top);
        created->adjustSize();
        return created;
    };
    // The numbers do not follow the rows: Label10 belongs to the first cloud and Label5 to the
    // second. A field's label stands 8 pixels below the field's top, as Label10 at 88 does beside
    // eY1 at 80.
    Label1 = label(512, 40, "Nuage 1");
    Label2 = label(512, 192, "Nuage 2");
    Label3 = label(512, 16, "Nombre de points");
    Label4 = label(512, 64, "Centre X");
    Label5 = label(512, 240, "Centre Y");
    Label6 = label(512, 112, "Major");
    Label7 = label(512, 136, "Minor");
    Label8 = label(512, 160, "Theta");
    Label9 = label(512, 216, "Centre X");
    Label10 = label(512, 88, "Centre Y");
    Label11 = label(512, 264, "Major");
    Label12 = label(512, 288, "Minor");
    Label13 = label(512, 312, "Theta");

    auto button = [this](int left, int top, const char* caption) {
        auto* created = new TButton(QString::fromUtf8(caption), Client);
        created->setGeometry(left, top, 81, 41);
        return created;
    };
    ButtonTrace = button(512, 368, "Trace");
    ButtonACP = button(600, 344, "ACP");
    ButtonAFD = button(600, 392, "AFD");
    connect(ButtonTrace, &QPushButton::clicked, this, [this] { ButtonTraceClick(); });
    connect(ButtonACP, &QPushButton::clicked, this, [this] { ButtonACPClick(); });
    connect(ButtonAFD, &QPushButton::clicked, this, [this] { ButtonAFDClick(); });

    const TKVZTexts defaults = DefaultTexts();
    auto edit = [this, &defaults](int top, TKVZField field) {
        // The array of texts is indexed by the value of the field's enumerator.
        const std::string& text = defaults[static_cast<std::size_t>(field)];
        auto* created = new TEdit(QString::fromStdString(text), Client);
        created->setGeometry(608, top, 57, 21);
        return created;
    };
    eNbPoints = edit(8, TKVZField::eNbPoints);
    eX1 = edit(56, TKVZField::eX1);
    eY1 = edit(80, TKVZField::eY1);
    eX2 = edit(208, TKVZField::eX2);
    eY2 = edit(232, TKVZField::eY2);
    eMajor1 = edit(104, TKVZField::eMajor1);
    eMajor2 = edit(256, TKVZField::eMajor2);
    eMinor1 = edit(128, TKVZField::eMinor1);
    eMinor2 = edit(280, TKVZField::eMinor2);
    eTheta1 = edit(152, TKVZField::eTheta1);
    eTheta2 = edit(304, TKVZField::eTheta2);

    // Tab goes through the buttons first, then through the fields by kind, so that both centres
    // come before the axes, and not down the column as they stand on screen.
    QWidget* const order[] = {ButtonTrace, ButtonACP, ButtonAFD, eNbPoints, eX1,
                              eY1,         eX2,       eY2,       eMajor1,   eMajor2,
                              eMinor1,     eMinor2,   eTheta1,   eTheta2};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    ButtonTrace->setFocus();
}

void TForm1::FormCreate() {
    // The tick count is cut to its low 32 bits, which is enough for a value that differs between
    // runs.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    Actions.FormCreate(static_cast<std::uint32_t>(ticks), PaintBox1->width(), PaintBox1->height());
}

void TForm1::PaintPaint(QPainter& painter) {
    const TKVZBitmap* bitmap = Actions.Picture();
    if (bitmap == nullptr)
        return;
    // The image wraps the bitmap's memory without copying it, so the bitmap must stay in place
    // until drawImage returns. Rows follow each other without padding, 4 bytes a pixel: a width of
    // 473 makes rows of 1892 bytes.
    const QImage image(reinterpret_cast<const uchar*>(bitmap->Rgb32()), bitmap->Width(),
                       bitmap->Height(), bitmap->Width() * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

TKVZTexts TForm1::Texts() const {
    TKVZTexts texts;
    // The order must be that of the TKVZField values, since position i is stored as field i. A
    // field added to the enumeration needs its edit at the same place here, or the loop reads past
    // the array.
    const TEdit* const edits[] = {eNbPoints, eX1,     eY1,     eX2,     eY2,    eMajor1,
                                  eMajor2,   eMinor1, eMinor2, eTheta1, eTheta2};
    for (std::size_t i = 0; i < FieldCount; ++i)
        texts[i] = edits[i]->text().toStdString();
    return texts;
}

void TForm1::ButtonTraceClick() {
    RunAction(TKVZAction::Trace);
}

void TForm1::ButtonACPClick() {
    RunAction(TKVZAction::ACP);
}

void TForm1::ButtonAFDClick() {
    RunAction(TKVZAction::AFD);
}

void TForm1::RunAction(TKVZAction action) {
    RunHandler([this, action] {
        // The fields are read inside the handler's body, so a failure there is also caught and
        // shown. When Run returns false, the picture and its description are left alone.
        if (Actions.Run(action, Texts(), Separator, PaintBox1->width(), PaintBox1->height())) {
            // Unlike update, repaint draws before it returns, so the description is renewed after
            // the new picture is drawn.
            PaintBox1->repaint();
            Describe();
        }
    });
}

// The drawing's description, formed once the picture is on screen. Qt's setter tells assistive
// technology at every call (a DescriptionChanged event), so each press is told, a press that
// changed nothing included; a failed press keeps the description of the picture still shown.
void TForm1::Describe() {
    PaintBox1->setAccessibleDescription(
        QString::fromStdString(DescribePicture(Actions, Separator)));
}

// Every handler's failure ends it where it occurred and is shown once; nothing crosses the
// event loop.
void TForm1::RunHandler(const std::function<void()>& body) {
    TKVZFailure failure;
    try {
        // The guard lives inside the try block: on an exception the normal cursor is back before
        // the catch clause runs, and thus before the error box opens.
        TBusyCursor busy;
        body();
        return;
    } catch (...) {
        // The exception can be examined only here. The box is opened after the clause has ended,
        // so its event loop does not run while the exception is still being handled.
        failure = CurrentFailure();
    }
    const QString message = QString::fromStdString(failure.Message);
    ShowError(failure.Typed ? IsolateQuotedText(message, QString::fromStdString(*failure.Typed))
                            : message);
}

void TForm1::ShowError(const QString& message) {
    // A failure during construction finds the window not yet visible; the box then has no parent
    // and is sized for the primary screen.
    TErrorBox box(QString::fromUtf8(ApplicationTitle), message, isVisible() ? this : nullptr);
    // A runner, when set, takes the place of the modal loop. The box is a local object, so the
    // runner must not keep a reference to it after returning.
    if (ErrorBoxRunner)
        ErrorBoxRunner(box);
    else
        box.exec();
}

void TForm1::ReadDecimalSeparator() {
    // The default locale is the user's unless the application chose another.
    const QString point = QLocale().decimalPoint();
    Separator = point.isEmpty() ? std::string(".") : point.toStdString();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QWidget::changeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt shows an uncovered part from its own copy of the window; the drawing area must show
    // the bitmap as it is now, which a failed handler may have changed without a repaint.
    if (QWindow* window = windowHandle(); window != nullptr && window != ExposedWindow) {
        // The comparison with ExposedWindow keeps this to once per native window, while a window
        // that Qt has created anew is picked up at its next show.
        window->installEventFilter(this);
        ExposedWindow = window;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ExposedWindow && event->type() == QEvent::Expose)
        PaintBox1->update();
    // The expose event is only observed: it goes on to the base class, and the window still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void TForm1::NameForScreenReaders() {
    struct TName {
        TEdit* Edit;
        QLabel* Label;
        const char* Name;
    };
    // The visible captions repeat for the two clouds, so the spoken names say which cloud a field
    // belongs to.
    const TName names[] = {
        {eNbPoints, Label3, "Nombre de points"}, {eX1, Label4, "Nuage 1, Centre X"},
        {eY1, Label10, "Nuage 1, Centre Y"},     {eMajor1, Label6, "Nuage 1, Major"},
        {eMinor1, Label7, "Nuage 1, Minor"},     {eTheta1, Label8, "Nuage 1, Theta"},
        {eX2, Label9, "Nuage 2, Centre X"},      {eY2, Label5, "Nuage 2, Centre Y"},
        {eMajor2, Label11, "Nuage 2, Major"},    {eMinor2, Label12, "Nuage 2, Minor"},
        {eTheta2, Label13, "Nuage 2, Theta"},
    };
    for (const TName& n : names) {
        n.Edit->setAccessibleName(QString::fromUtf8(n.Name));
        n.Label->setBuddy(n.Edit);
    }
    for (TButton* button : {ButtonTrace, ButtonACP, ButtonAFD})
        button->setAccessibleName(button->text());
    PaintBox1->setAccessibleName(QStringLiteral("Dessin"));
}

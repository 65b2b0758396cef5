// The program as a screen reader reaches it on a real X server (run by x11_test.sh): through
// the accessibility bus (AT-SPI), an edit box's words, sentences, lines and characters at every
// offset, the end included, each answered within a deadline, as the box's own interface
// answers them.
#include "AtSpiObjects.h"
#include "TextBoundaries.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Long enough for any answer on a loaded machine; a query that the program does not answer
// by then is taken to hang.
constexpr int Deadline = 10000;

struct TNode {
    QString Service;
    QString Path;
};

class TAtSpi {
public:
    explicit TAtSpi(const QDBusConnection& bus) : Bus(bus) {}

    std::optional<QList<QVariant>> Call(const TNode& node, const QString& interface,
                                        const QString& method, const QList<QVariant>& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(node.Service, node.Path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = Bus.call(call, QDBus::Block, Deadline);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    std::vector<TNode> Children(const TNode& node) {
        std::vector<TNode> children;
        const auto reply = Call(node, "org.a11y.atspi.Accessible", "GetChildren", {});
        if (!reply || reply->isEmpty())
            return children;
        for (const auto& [service, path] : AtSpiObjects(reply->at(0).value<QDBusArgument>()))
            children.push_back({service, path});
        return children;
    }

    QString Name(const TNode& node) {
        const auto reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                {QString("org.a11y.atspi.Accessible"), QString("Name")});
        if (!reply || reply->isEmpty())
            return QString();
        return reply->at(0).value<QDBusVariant>().variant().toString();
    }

    // The first accessible under a node that the test accepts, breadth first.
    std::optional<TNode> Find(const TNode& root, const std::function<bool(const TNode&)>& accept) {
        std::vector<TNode> queue = {root};
        for (std::size_t i = 0; i < queue.size() && i < 1000; ++i) {
            if (accept(queue[i]))
                return queue[i];
            for (TNode& child : Children(queue[i]))
                queue.push_back(std::move(child));
        }
        return std::nullopt;
    }

private:
    QDBusConnection Bus;
};

// The accessibility bus's address, from the session bus; empty without one.
QString AccessibilityBus() {
    QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                       "org.a11y.Bus", "GetAddress");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, Deadline);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().at(0).toString();
}

} // namespace

// The program started with its accessibility always on, and found on the accessibility bus.
class X11AccessibleTest : public ::testing::Test {
protected:
    std::optional<QDBusConnection> Bus;
    std::optional<TAtSpi> AtSpi;
    QProcess Process;
    TNode Application;

    void SetUp() override {
        const char* program = std::getenv("DEMOBIVISTA_PROGRAM");
        if (QGuiApplication::platformName() != "xcb" || program == nullptr)
            GTEST_SKIP()
                << "needs the xcb platform and DEMOBIVISTA_PROGRAM (tests/app/x11_test.sh)";
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (dbus-daemon, bash scripts/install-deps.sh)";
        const QString address = AccessibilityBus();
        if (address.isEmpty())
            GTEST_SKIP() << "no accessibility bus (at-spi2-core, bash scripts/install-deps.sh)";
        Bus = QDBusConnection::connectToBus(address, "demobivista-a11y");
        ASSERT_TRUE(Bus->isConnected()) << address.toStdString();
        AtSpi.emplace(*Bus);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        Process.setProcessEnvironment(environment);
        Process.start(QString::fromUtf8(program), {});
        ASSERT_TRUE(Process.waitForStarted(10000));

        // The program among the registry's applications, by its process id.
        const TNode registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
        const bool found = QTest::qWaitFor(
            [&] {
                for (const TNode& child : AtSpi->Children(registry)) {
                    const QDBusReply<uint> pid = Bus->interface()->servicePid(child.Service);
                    if (pid.isValid() && qint64(pid.value()) == Process.processId()) {
                        Application = child;
                        return true;
                    }
                }
                return false;
            },
            20000);
        ASSERT_TRUE(found) << "the program is not on the accessibility bus";
    }

    void TearDown() override {
        if (Process.state() != QProcess::NotRunning) {
            Process.terminate();
            if (!Process.waitForFinished(10000))
                Process.kill();
        }
        if (Bus)
            QDBusConnection::disconnectFromBus(Bus->name());
    }

    // The first accessible under the program that the test accepts, waited for.
    std::optional<TNode> WaitFor(const std::function<bool(const TNode&)>& accept) {
        std::optional<TNode> node;
        (void)QTest::qWaitFor(
            [&] {
                node = AtSpi->Find(Application, accept);
                return node.has_value();
            },
            10000);
        return node;
    }

    std::optional<QList<QVariant>> Call(const TNode& node, const QString& interface,
                                        const QString& method, const QList<QVariant>& arguments) {
        return AtSpi->Call(node, interface, method, arguments);
    }

    // The label beside a box has its name too.
    bool IsText(const TNode& node) { return CharacterCount(node) >= 0; }

    int CharacterCount(const TNode& node) {
        const auto count = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                {QString("org.a11y.atspi.Text"), QString("CharacterCount")});
        return count && !count->isEmpty() ? count->at(0).value<QDBusVariant>().variant().toInt()
                                          : -1;
    }
};

TEST_F(X11AccessibleTest, AnEditBoxAnswersEveryTextQueryAsItsOwnInterface) {
    const std::optional<TNode> box =
        WaitFor([&](const TNode& n) { return IsText(n) && AtSpi->Name(n) == "Nuage 1, Centre X"; });
    ASSERT_TRUE(box.has_value()) << "no box named \"Nuage 1, Centre X\"";

    const QString text = "ab cd. Ef 1,5";
    const auto set = Call(*box, "org.a11y.atspi.EditableText", "SetTextContents", {text});
    ASSERT_TRUE(set.has_value());
    ASSERT_EQ(CharacterCount(*box), text.size());

    // AT-SPI's boundaries and the box's own kinds of item: character, word start and end,
    // sentence start and end, line start and end.
    const std::pair<uint, QAccessible::TextBoundaryType> boundaries[] = {
        {0, QAccessible::CharBoundary},     {1, QAccessible::WordBoundary},
        {2, QAccessible::WordBoundary},     {3, QAccessible::SentenceBoundary},
        {4, QAccessible::SentenceBoundary}, {5, QAccessible::LineBoundary},
        {6, QAccessible::LineBoundary}};
    const std::pair<const char*, TTextSide> methods[] = {{"GetTextBeforeOffset", TTextSide::Before},
                                                         {"GetTextAtOffset", TTextSide::At},
                                                         {"GetTextAfterOffset", TTextSide::After}};
    for (const auto& [method, side] : methods) {
        for (const auto& [boundary, type] : boundaries) {
            for (int offset = -1; offset <= text.size() + 1; ++offset) {
                SCOPED_TRACE(QString("%1 boundary %2 offset %3")
                                 .arg(method)
                                 .arg(boundary)
                                 .arg(offset)
                                 .toStdString());
                const auto reply = Call(*box, "org.a11y.atspi.Text", method,
                                        {offset, QVariant::fromValue(boundary)});
                ASSERT_TRUE(reply.has_value() && reply->size() == 3) << "no answer";
                const TTextItem expected = TextItem(text, offset, type, side);
                EXPECT_EQ(reply->at(0).toString(), expected.Text);
                EXPECT_EQ(reply->at(1).toInt(), expected.Start);
                EXPECT_EQ(reply->at(2).toInt(), expected.End);
            }
        }
    }
    // The word at the end, which Qt's own answer never gave.
    const auto last = Call(*box, "org.a11y.atspi.Text", "GetTextAtOffset",
                           {int(text.size()), QVariant::fromValue(1u)});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->at(0).toString(), "1,5");
}

// A refused text long enough for the error box to show its message in the long view: the
// view's words, sentences, lines and characters, across its pieces and at its end.
TEST_F(X11AccessibleTest, TheLongMessagesViewAnswersEveryTextQuery) {
    // In every box, so that whichever is read first is refused with it.
    const QString refused = QString("12 a. ").repeated(500);
    const std::optional<TNode> first = WaitFor([&](const TNode& n) { return IsText(n); });
    ASSERT_TRUE(first.has_value()) << "no box";
    std::vector<TNode> boxes;
    (void)AtSpi->Find(Application, [&](const TNode& n) {
        if (IsText(n))
            boxes.push_back(n);
        return false;
    });
    ASSERT_EQ(boxes.size(), 11u);
    for (const TNode& box : boxes)
        ASSERT_TRUE(Call(box, "org.a11y.atspi.EditableText", "SetTextContents", {refused}));
    const std::optional<TNode> trace =
        WaitFor([&](const TNode& n) { return AtSpi->Name(n) == "Trace"; });
    ASSERT_TRUE(trace.has_value());
    // Pressed without waiting: the press returns once the error box is closed.
    QDBusMessage press = QDBusMessage::createMethodCall(trace->Service, trace->Path,
                                                        "org.a11y.atspi.Action", "DoAction");
    press.setArguments({0});
    ASSERT_TRUE(Bus->send(press));

    // Longer than the refused text: the message quotes it.
    const std::optional<TNode> view =
        WaitFor([&](const TNode& n) { return CharacterCount(n) > refused.size(); });
    ASSERT_TRUE(view.has_value()) << "no long message shown";
    const int n = CharacterCount(*view);
    for (const char* method : {"GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset"}) {
        for (uint boundary = 0; boundary <= 6; ++boundary) {
            for (int offset : {-1, 0, 1, 999, 1000, 1001, 2001, n - 1, n, n + 1}) {
                SCOPED_TRACE(QString("%1 boundary %2 offset %3 of %4")
                                 .arg(method)
                                 .arg(boundary)
                                 .arg(offset)
                                 .arg(n)
                                 .toStdString());
                const auto reply = Call(*view, "org.a11y.atspi.Text", method,
                                        {offset, QVariant::fromValue(boundary)});
                ASSERT_TRUE(reply.has_value() && reply->size() == 3) << "no answer";
                const int start = reply->at(1).toInt();
                const int end = reply->at(2).toInt();
                if (start < 0 || end <= start)
                    continue;
                const auto part = Call(*view, "org.a11y.atspi.Text", "GetText", {start, end});
                ASSERT_TRUE(part.has_value() && !part->isEmpty());
                EXPECT_EQ(reply->at(0).toString(), part->at(0).toString());
            }
        }
    }
}

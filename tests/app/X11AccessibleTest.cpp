// The program as a screen reader reaches it on a real X server (run by x11_test.sh): through
// the accessibility bus (AT-SPI), an edit box's words, sentences, lines and characters at every
// offset, the end included, each answered within a deadline, as the box's own interface
// answers them.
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
        const QDBusArgument list = reply->at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            children.push_back({service, path.path()});
        }
        list.endArray();
        return children;
    }

    QString Name(const TNode& node) {
        const auto reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                {QString("org.a11y.atspi.Accessible"), QString("Name")});
        if (!reply || reply->isEmpty())
            return QString();
        return reply->at(0).value<QDBusVariant>().variant().toString();
    }

    // The first accessible named so under a node, breadth first.
    std::optional<TNode> Find(const TNode& root, const QString& name) {
        std::vector<TNode> queue = {root};
        for (std::size_t i = 0; i < queue.size() && i < 1000; ++i) {
            if (Name(queue[i]) == name)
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

TEST(X11AccessibleTest, AnEditBoxAnswersEveryTextQueryThroughAtSpi) {
    const char* program = std::getenv("DEMOBIVISTA_PROGRAM");
    if (QGuiApplication::platformName() != "xcb" || program == nullptr)
        GTEST_SKIP() << "needs the xcb platform and DEMOBIVISTA_PROGRAM (tests/app/x11_test.sh)";
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (dbus-daemon, bash scripts/install-deps.sh)";
    const QString address = AccessibilityBus();
    if (address.isEmpty())
        GTEST_SKIP() << "no accessibility bus (at-spi2-core, bash scripts/install-deps.sh)";
    QDBusConnection bus = QDBusConnection::connectToBus(address, "demobivista-a11y");
    ASSERT_TRUE(bus.isConnected()) << address.toStdString();
    TAtSpi atSpi(bus);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The program among the registry's applications, by its process id.
    const TNode registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    std::optional<TNode> application;
    (void)QTest::qWaitFor(
        [&] {
            for (const TNode& child : atSpi.Children(registry)) {
                const QDBusReply<uint> pid = bus.interface()->servicePid(child.Service);
                if (pid.isValid() && qint64(pid.value()) == process.processId())
                    application = child;
            }
            return application.has_value();
        },
        20000);
    ASSERT_TRUE(application.has_value()) << "the program is not on the accessibility bus";
    std::optional<TNode> box;
    (void)QTest::qWaitFor(
        [&] {
            box = atSpi.Find(*application, "Nuage 1, Centre X");
            return box.has_value();
        },
        10000);
    ASSERT_TRUE(box.has_value()) << "no box named \"Nuage 1, Centre X\"";

    const QString text = "ab cd. Ef 1,5";
    const auto set = atSpi.Call(*box, "org.a11y.atspi.EditableText", "SetTextContents", {text});
    ASSERT_TRUE(set.has_value());
    const auto count = atSpi.Call(*box, "org.freedesktop.DBus.Properties", "Get",
                                  {QString("org.a11y.atspi.Text"), QString("CharacterCount")});
    ASSERT_TRUE(count.has_value());
    ASSERT_EQ(count->at(0).value<QDBusVariant>().variant().toInt(), text.size());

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
                const auto reply = atSpi.Call(*box, "org.a11y.atspi.Text", method,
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
    const auto last = atSpi.Call(*box, "org.a11y.atspi.Text", "GetTextAtOffset",
                                 {int(text.size()), QVariant::fromValue(1u)});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->at(0).toString(), "1,5");

    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

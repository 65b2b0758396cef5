// What a screen reader hears of the drawing through AT-SPI, the desktop's accessibility bus
// (x11_test.sh starts a session bus, whose bus launcher starts the accessibility bus and its
// registry): after each press, the drawing's description changes and Qt's bridge tells every
// listener, and the description read over the bus is the core's text. This test listens as a
// screen reader does, over D-Bus, with every wait bounded.
#include "AtSpiObjects.h"
#include "KVZDescription.h"
#include "WindowFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString Registry = QStringLiteral("org.a11y.atspi.Registry");
const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// The description changes that reach a listener: each one's object path and value.
class TListener : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<QString, QString>> Changes;

public Q_SLOTS:
    void PropertyChange(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 4 ||
            arguments[0].toString() != QStringLiteral("accessible-description"))
            return;
        QVariant value = arguments[3];
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        Changes.emplace_back(message.path(), value.toString());
    }
};

class X11DescriptionTest : public TWindowFixture {
protected:
    std::optional<QDBusConnection> Bus;
    TListener Listener;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" ||
            !qEnvironmentVariableIsSet("DEMOBIVISTA_ATSPI"))
            GTEST_SKIP() << "needs the xcb platform and an accessibility bus (x11_test.sh)";
        TWindowFixture::SetUp();
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                           "GetAddress"),
            QDBus::Block, 10000);
        ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage)
            << address.errorMessage().toStdString();
        Bus = QDBusConnection::connectToBus(address.arguments().value(0).toString(),
                                            QStringLiteral("screen-reader"));
        ASSERT_TRUE(Bus->isConnected()) << Bus->lastError().message().toStdString();
    }

    void TearDown() override {
        if (Bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader"));
        TWindowFixture::TearDown();
    }

    // A call whose answer may come from this very process: the event loop runs meanwhile, for
    // ten seconds at most.
    QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(Bus->asyncCall(message, 10000));
        if (!QTest::qWaitFor([&] { return watcher.isFinished(); }, 12000))
            return QDBusMessage::createError(QStringLiteral("timeout"),
                                             QStringLiteral("no answer"));
        return watcher.reply();
    }

    QString Property(const QString& service, const QString& path, const char* name) {
        const QDBusMessage reply = Call(service, path, "org.freedesktop.DBus.Properties", "Get",
                                        {AccessibleInterface, QString::fromUtf8(name)});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    std::vector<std::pair<QString, QString>> Children(const QString& service, const QString& path) {
        const QDBusMessage reply = Call(service, path, AccessibleInterface, "GetChildren");
        return AtSpiObjects(reply.arguments().value(0).value<QDBusArgument>());
    }

    // The object named name under (service, path), searched depth first; ("", "") if none.
    std::pair<QString, QString> Find(const QString& service, const QString& path,
                                     const QString& name, int depth = 0) {
        if (Property(service, path, "Name") == name)
            return {service, path};
        if (depth < 12)
            for (const auto& [bus, child] : Children(service, path))
                if (auto found = Find(bus, child, name, depth + 1); !found.first.isEmpty())
                    return found;
        return {};
    }
};

} // namespace

TEST_F(X11DescriptionTest, EachPressToldAndRead) {
    const auto [service, path] =
        Find(Registry, QStringLiteral("/org/a11y/atspi/accessible/root"), "Dessin");
    ASSERT_FALSE(path.isEmpty()) << "no object named Dessin on the accessibility bus";
    EXPECT_EQ(Property(service, path, "Description"), Form->PaintBox1->accessibleDescription());
    EXPECT_TRUE(Property(service, path, "Description")
                    .startsWith(QString::fromUtf8("Dessin de 473 sur 369 pixels : le dessin de "
                                                  "départ")));

    // Listened for as a screen reader does: registered with the registry, whose signal makes the
    // bridge send the event from then on.
    ASSERT_TRUE(Bus->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "PropertyChange",
                             &Listener, SLOT(PropertyChange(QDBusMessage))));
    const QDBusMessage registered =
        Call(Registry, "/org/a11y/atspi/registry", Registry, "RegisterEvent",
             {QStringLiteral("object:property-change:accessible-description"), QStringList(),
              QString()});
    ASSERT_EQ(registered.type(), QDBusMessage::ReplyMessage)
        << registered.errorMessage().toStdString();
    QTest::qWait(1000);

    TKVZActions core;
    core.FormCreate(TestSeed(20261222));
    const TKVZTexts texts = DefaultTexts();
    const std::pair<TButton*, TKVZAction> presses[] = {{Form->ButtonTrace, TKVZAction::Trace},
                                                       {Form->ButtonACP, TKVZAction::ACP},
                                                       {Form->ButtonAFD, TKVZAction::AFD},
                                                       {Form->ButtonAFD, TKVZAction::AFD}};
    for (const auto& [button, action] : presses) {
        Listener.Changes.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        core.Run(action, texts, ",");
        const QString expected = QString::fromStdString(DescribePicture(core, ","));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Listener.Changes.empty(); }, 10000))
            << "no event after " << button->text().toStdString();
        // Once, and no more after a while.
        QTest::qWait(200);
        EXPECT_EQ(Listener.Changes.size(), 1u);
        for (const auto& [from, value] : Listener.Changes) {
            EXPECT_EQ(from, path);
            EXPECT_TRUE(value.isEmpty() || value == expected) << value.toStdString();
        }
        const QString read = Property(service, path, "Description");
        EXPECT_EQ(read, expected);
        std::cout << "AT-SPI reads after " << button->text().toStdString() << ": "
                  << read.toStdString() << std::endl;
    }
    EXPECT_TRUE(Boxes.empty());

    // A failed press tells nothing: the picture on screen is the one described.
    const QString shown = Property(service, path, "Description");
    Listener.Changes.clear();
    Form->eNbPoints->setText("x");
    QTest::mouseClick(Form->ButtonTrace, Qt::LeftButton);
    QTest::qWait(500);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Listener.Changes.empty());
    EXPECT_EQ(Property(service, path, "Description"), shown);
}

#include "X11DescriptionTest.moc"

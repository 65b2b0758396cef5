#include "Scaling.h"

#include "Placement.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// A scale factor rounded to a whole one, half up, and at least 1; Qt's rounding of the
// screen's factor does the same.
QByteArray WholeFactor(const QByteArray& factor) {
    bool ok = false;
    const double value = factor.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return factor;
    return QByteArray::number(std::max(1.0, std::floor(value + 0.5)));
}

// QT_SCREEN_SCALE_FACTORS: factors, or name=factor pairs, separated by ';'.
QByteArray WholeScreenFactors(const QByteArray& factors) {
    QByteArrayList rounded;
    for (const QByteArray& entry : factors.split(';')) {
        const qsizetype equals = entry.lastIndexOf('=');
        rounded.append(equals < 0 ? WholeFactor(entry)
                                  : entry.left(equals + 1) + WholeFactor(entry.mid(equals + 1)));
    }
    return rounded.join(';');
}

// An environment variable's setting, to be put back once Qt has read it.
class TSavedVariable {
public:
    explicit TSavedVariable(const char* name)
        : Name(name), Set(qEnvironmentVariableIsSet(name)), Value(qgetenv(name)) {}
    const QByteArray& Original() const { return Value; }
    bool IsSet() const { return Set; }
    void Restore() const { Set ? qputenv(Name, Value) : qunsetenv(Name); }

private:
    const char* Name;
    bool Set;
    QByteArray Value;
};

// Each screen's ratio, lowered where the main window's outer frame would not fit on the
// screen's available area; nothing when every screen keeps its own.
std::optional<QByteArray> FittingFactors() {
    QByteArray factors;
    bool lowered = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio();
        const QSizeF device = QSizeF(screen->availableGeometry().size()) * ratio;
        double whole = std::max(1.0, std::floor(ratio));
        while (whole > 1 && (StartFrame.width() * whole > device.width() ||
                             StartFrame.height() * whole > device.height()))
            --whole;
        lowered = lowered || whole != ratio;
        factors += (factors.isEmpty() ? "" : ";") + QByteArray::number(whole);
    }
    if (!lowered)
        return std::nullopt;
    return factors;
}

} // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const TSavedVariable scale("QT_SCALE_FACTOR"), screens("QT_SCREEN_SCALE_FACTORS"),
        enable("QT_ENABLE_HIGHDPI_SCALING");
    if (scale.IsSet())
        qputenv("QT_SCALE_FACTOR", WholeFactor(scale.Original()));
    if (screens.IsSet())
        qputenv("QT_SCREEN_SCALE_FACTORS", WholeScreenFactors(screens.Original()));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // The screens are known only once an application has connected to the display; a first
    // one looks, on copies of the arguments, which it would strip of Qt's own.
    static int probeArgc;
    static std::vector<char*> probeArgv;
    probeArgc = argc;
    probeArgv.assign(argv, argv + argc + 1);
    auto application = std::make_unique<QApplication>(probeArgc, probeArgv.data());
    if (const std::optional<QByteArray> factors = FittingFactors()) {
        // The factors given take the place of the DPI's, which a factor of 1 would not.
        application.reset();
        qunsetenv("QT_SCALE_FACTOR");
        qputenv("QT_SCREEN_SCALE_FACTORS", *factors);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        application = std::make_unique<QApplication>(argc, argv);
    }
    // The program's children see the settings that it was given.
    for (const TSavedVariable* variable : {&scale, &screens, &enable})
        variable->Restore();
    return application;
}

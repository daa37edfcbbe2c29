#include "support/LYTestFixture.h"

#include "base/LYNotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

LYTestFixture::LYTestFixture() {
    const QString data = home_.path() + "/.local/share";
    const QString config = home_.path() + "/.config";
    const QString state = home_.path() + "/.local/state";
    QDir().mkpath(data);
    QDir().mkpath(config);
    for (const auto &[name, value] : {std::pair{"HOME", home_.path()},
                                      {"XDG_DATA_HOME", data},
                                      {"XDG_CONFIG_HOME", config},
                                      {"XDG_STATE_HOME", state}}) {
        saved_.push_back(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, value.toUtf8());
    }
    LYNotificationCenter::defaultCenter().reset();

    // The simulated desktop (sim_) installed itself as the platform when it was made.
}

LYTestFixture::~LYTestFixture() {
    // Windows the test released with deleteLater go now, while the
    // simulated desktop they are registered with still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LYNotificationCenter::defaultCenter().reset();
    for (const SavedVariable &variable : saved_) {
        if (variable.value)
            qputenv(variable.name, *variable.value);
        else
            qunsetenv(variable.name);
    }
}

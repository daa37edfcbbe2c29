#pragma once

#include "base/Dispatch.h"
#include "layouts/QYEngine.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <QString>
#include <memory>
#include <utility>

// The simulated desktop with quick access to its login session, an engine on
// "layouts.json" in the temporary data folder, and the serial queue the shell
// runs captures and restores on.
class DesktopFixture : public LYTestFixture {
  protected:
    static inline const QString operationsLabel = QStringLiteral("local.lanye.operations");

    QYEngine &engine() {
        if (!engine_)
            engine_ = std::make_unique<QYEngine>();
        return *engine_;
    }

    // Runs fn as work of "local.lanye.operations" and answers its result.
    template <typename Fn> auto onOperations(Fn fn) {
        using Result = decltype(fn());
        std::optional<Result> result;
        queue.async([&] { result = fn(); });
        dispatch().drain(operationsLabel);
        return std::move(*result);
    }

    // A display at the origin (main) and one to its right.
    void plugTwoDisplays() {
        builtIn = desktop().addDisplay({QRectF(0, 0, 1512, 982), "内建显示器"});
        external = desktop().addDisplay({QRectF(1512, 0, 2560, 1440), "LG"});
    }

    SimApplication &launch(const QString &bundleID, const QString &name) {
        return desktop().launchApplication({bundleID, name});
    }

    SimSession &session = desktop().session();
    LYSerialQueue queue{operationsLabel};
    quint32 builtIn = 0;
    quint32 external = 0;

  private:
    std::unique_ptr<QYEngine> engine_;
};

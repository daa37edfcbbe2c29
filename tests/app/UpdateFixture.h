/*
 * Test base that swaps three platform services for simulated ones around each test. The
 * constructor installs them and fills the information list before the test body runs; the
 * destructor puts the plain desktop services back.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/Updates.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimUpdater.h"
#include "platform/sim/SimUpdates.h"
#include "support/LYTestFixture.h"

// The simulated desktop plus the program's information list, the update
// framework and the pasteboard, all steerable. The information list starts
// with a complete, safe update configuration.
class UpdateFixture : public LYTestFixture {
  protected:
    UpdateFixture() {
        LYPlatformServices services = desktop().services();
        services.bundle = &bundle;
        services.updates = &updates;
        services.pasteboard = &pasteboard;
        LYInstallPlatform(services);
        bundle.setInfoDictionary(safeInformation());
    }
    // The installed services point to members of this object, so they are replaced before those
    // members are destroyed.
    ~UpdateFixture() override { LYInstallPlatform(desktop().services()); }

    // Gives the base64 text of a key with that many bytes: 32 bytes become 44 characters ending in
    // one "=".
    static QString keyOfLength(int bytes) {
        return QString::fromLatin1(QByteArray(bytes, '\x5a').toBase64());
    }

    static QVariantMap safeInformation() {
        return {{LYUpdateFeedURLKey, QStringLiteral("https://updates.example.com/lanye/feed.json")},
                {LYUpdatePublicKeyKey, keyOfLength(32)},
                {LYUpdateVerifyBeforeExtractionKey, true},
                {LYUpdateRequireSignedFeedKey, true},
                {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4.2")}};
    }

    SimBundle bundle;
    SimUpdates updates;
    SimPasteboard pasteboard;
};

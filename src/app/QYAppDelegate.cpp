#include "app/QYAppDelegate.h"

#include "platform/InstanceChannel.h"
#include "platform/Platform.h"

#include <QDebug>

void QYAppDelegate::applicationDidFinishLaunching() {
    InstanceChannel &channel = LYPlatform().instanceChannel();
    channel.onNotification = [this](const QString &name) {
        if (name == QLatin1String("local.lanye.reopen"))
            reopen();
    };
    // Without the channel a second launch cannot bring this one forward; the
    // program itself still works.
    QString message;
    if (!channel.listen(&message))
        qWarning().noquote() << message;
    qInfo("岚页已启动");
}

void QYAppDelegate::applicationWillTerminate() {
    InstanceChannel &channel = LYPlatform().instanceChannel();
    channel.stopListening();
    channel.onNotification = nullptr;
    if (releaseInstanceLock)
        releaseInstanceLock();
}

void QYAppDelegate::reopen() {
    qInfo("收到 local.lanye.reopen");
}

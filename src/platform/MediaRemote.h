#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// The functions of the system's now-playing service. Any of them may be
// missing on a given system.
enum class LYMediaRemoteFunction {
    GetNowPlayingInfo,
    GetNowPlayingApplicationPID,
    GetNowPlayingApplicationIsPlaying,
    GetNowPlayingClient,
    SendCommand,
    SetElapsedTime,
};

// Command numbers of sendCommand.
inline constexpr int LYMediaRemoteCommandTogglePlayPause = 2;
inline constexpr int LYMediaRemoteCommandNextTrack = 4;
inline constexpr int LYMediaRemoteCommandPreviousTrack = 5;

// What the now-playing client object answers for its properties.
inline const QString LYMediaRemoteClientBundleIdentifier = QStringLiteral("bundleIdentifier");
inline const QString LYMediaRemoteClientParentBundleIdentifier =
    QStringLiteral("parentApplicationBundleIdentifier");

// The system's now-playing session: what plays, which process and client own
// it, and the commands that steer it. All of it belongs to whatever
// application plays last; callers check the owner. Any thread.
//
// The get functions answer at most once, on the global queue (LYGlobalAsync):
// at once, late, or never. A missing function answers nothing and is not
// called. Answers carry raw system values: any of them may be missing or of
// another type than expected.
class MediaRemote {
  public:
    virtual ~MediaRemote() = default;

    // Whether the service could be opened at all; when false, every function is
    // missing.
    virtual bool loaded() = 0;
    virtual bool has(LYMediaRemoteFunction function) = 0;

    // The information dictionary, keyed by the texts of keyName(); nullopt
    // when nothing plays.
    virtual void getNowPlayingInfo(std::function<void(const std::optional<QVariantMap> &info)> reply) = 0;
    virtual void getNowPlayingApplicationPID(std::function<void(qint32 pid)> reply) = 0;
    virtual void getNowPlayingApplicationIsPlaying(std::function<void(bool playing)> reply) = 0;
    // The client's properties (LYMediaRemoteClient...); nullopt without a client.
    virtual void getNowPlayingClient(std::function<void(const std::optional<QVariantMap> &client)> reply) = 0;

    // True when the system accepted the command.
    virtual bool sendCommand(int command) = 0;
    virtual void setElapsedTime(double seconds) = 0;

    // The key text of an exported information key such as
    // "kMRMediaRemoteNowPlayingInfoTitle"; nullopt when the constant is missing.
    virtual std::optional<QString> keyName(const QString &constantName) = 0;
};

/*
 * Tests how media commands and permission requests are carried out or refused, by error code and
 * by message. A command starts on main, is sent from the read queue and reports back on main; it
 * reaches either the simulated system session or a player's script. Most tests let the whole path
 * run with settle(). Those about a change in the middle drain only the read queue, alter the
 * session or stop the preview, and then let main catch up, so the order of these calls is the
 * point of the test.
 */
#include "dockpreview/LYMediaCommand.h"
#include "dockpreview/MediaFixture.h"

namespace {

// An error reduced to what the tests compare. Negative codes also occur as real errors, so press()
// marks a missing completion by its text as well as by -1.
struct Outcome {
    int code = 0; // 0: success
    QString text;
    bool operator==(const Outcome &) const = default;
};

// Lets GoogleTest print a failed comparison readably; it has to be in the namespace of Outcome to
// be found.
std::ostream &operator<<(std::ostream &out, const Outcome &outcome) {
    return out << outcome.code << " " << outcome.text.toStdString();
}

Outcome outcomeOf(const std::optional<LYError> &error) {
    if (!error)
        return {};
    EXPECT_EQ(error->domain, "local.lanye.dock-media");
    return {error->code, error->description};
}

class MediaCommandTest : public MediaFixture {
  protected:
    // Presses a card button and waits for what the completion says.
    Outcome press(const QString &command, double value = 0) {
        // The completion writes to these locals by reference, so settle() has to run it before the
        // function returns. Counting the calls also catches a completion that is called twice,
        // which the outcome alone would hide.
        std::optional<Outcome> outcome;
        int completions = 0;
        media.performCommand(command, value, [&](const std::optional<LYError> &error) {
            ++completions;
            outcome = outcomeOf(error);
        });
        settle();
        EXPECT_EQ(completions, 1);
        return outcome.value_or(Outcome{-1, "no completion"});
    }

    // The browser plays a track of 200 s through the system, read once.
    SimApplication &browserPlaying() {
        // A case may leave the session locked, an interface removed or commands declined. The old
        // preview is stopped and settled before all that is put back, so that each case starts
        // from the same state.
        media.stop();
        settle();
        session.unlockScreen();
        remote.reset();
        SimApplication &browser = *desktop().application(browserPID);
        playThroughSystem(browser, SimNowPlayingInfo("新闻", "电台", "", 200, 20));
        media.startForBundleID(Browser);
        settle();
        return browser;
    }

    // The duration is in the player's own unit: Music is given 180 for seconds, Spotify 307000 for
    // milliseconds, which is why a seek far beyond the end lands on 307.
    void playerPlaying(const QString &player, double duration) {
        media.stop();
        settle();
        session.unlockScreen();
        playInPlayer(player, {"Clocks", "Coldplay", "", duration, {}, {}});
        media.startForBundleID(player);
        settle();
    }

    qint32 browserPID = launch(Browser, "浏览器").pid();
    qint32 radioPID = launch("com.example.radio", "电台").pid();
};

// Where a case calls tick(), the backend has read the change and refuses from its snapshot.
// Without it the snapshot is out of date and the change is found only when the command is taken
// up. Removing the seek interface shows both: code 1 with the tick, code 5 without.
TEST_F(MediaCommandTest, SystemCommandsAreRefusedWithTheirErrors) {
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        QString command;
        double value;
        Outcome expected;
    } cases[] = {
        {"nothing plays",
         [&] {
             remote.clearNowPlaying();
             tick();
         },
         "playPause",
         0,
         {1, "当前播放器没有提供该操作能力。"}},
        {"a command the media does not offer",
         [&] {
             remote.removeFunction(LYMediaRemoteFunction::SetElapsedTime);
             tick();
         },
         "seek",
         10,
         {1, "当前播放器没有提供该操作能力。"}},
        {"quit", [] {}, "quit", 0, {1, "当前播放器没有提供该操作能力。"}},
        {"a position that is not a number",
         [] {},
         "seek",
         qQNaN(),
         {2, "只有提供有效时长的媒体才支持进度跳转。"}},
        {"locked",
         [&] { session.lockScreen(); },
         "playPause",
         0,
         {3072, "会话锁定或安全输入期间不发送媒体命令。"}},
        {"the media passed to another application",
         [&] {
             remote.setNowPlaying({SimNowPlayingInfo("歌", "", "", 100, 0), radioPID, true,
                                   SimNowPlayingClient("com.example.radio")});
         },
         "next",
         0,
         {4, "当前媒体已不属于该应用，未向其它播放器发送操作。"}},
        {"the duration is gone",
         [&] {
             remote.setNowPlaying(
                 {SimNowPlayingInfo("新闻", "", "", 0, 0), browserPID, true, SimNowPlayingClient(Browser)});
         },
         "seek",
         10,
         {2, "当前媒体已没有有效时长，本次跳转未发送。"}},
        {"no seek interface any more",
         [&] { remote.removeFunction(LYMediaRemoteFunction::SetElapsedTime); },
         "seek",
         10,
         {5, "系统未提供进度跳转接口。"}},
        {"the system declines",
         [&] { remote.setAcceptsCommands(false); },
         "playPause",
         0,
         {6, "系统未接受该媒体控制请求。"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        browserPlaying();
        ASSERT_TRUE(media.snapshot().value(LYMediaAvailableKey).toBool());
        c.meanwhile();
        EXPECT_EQ(press(c.command, c.value), c.expected);
        EXPECT_TRUE(remote.elapsedTimesSet().isEmpty());
        if (c.expected.code != 6) { // the declined command was asked for
            EXPECT_TRUE(remote.commands().isEmpty());
        }
    }
}

TEST_F(MediaCommandTest, SystemCommandsReachTheSessionAndTheCardFollowsAtOnce) {
    browserPlaying();
    EXPECT_EQ(press("playPause"), Outcome{});
    EXPECT_EQ(remote.commands(), QList<int>{2});
    // The backend read again right after the command.
    EXPECT_EQ(media.snapshot().value(LYMediaPlayingKey), false);
    EXPECT_EQ(press("next"), Outcome{});
    EXPECT_EQ(press("previous"), Outcome{});
    EXPECT_EQ(remote.commands(), (QList<int>{2, 4, 5}));

    // Positions are held within the track of 200 seconds: 250 becomes 200 and -5 becomes 0.
    EXPECT_EQ(press("seek", 250), Outcome{});
    EXPECT_EQ(press("seek", -5), Outcome{});
    EXPECT_EQ(remote.elapsedTimesSet(), (QList<double>{200, 0}));
}

TEST_F(MediaCommandTest, PlayerCommandsGoThroughTheirScripts) {
    launch(Music, "音乐");
    launch(Spotify, "Spotify");
    playerPlaying(Music, 180);
    EXPECT_EQ(press("playPause"), Outcome{});
    EXPECT_EQ(players.playerState(Music), SimPlayerState::Paused);
    EXPECT_EQ(media.snapshot().value(LYMediaPlayingKey), false);

    playerPlaying(Spotify, 307000);
    EXPECT_EQ(press("seek", 12.5), Outcome{});
    EXPECT_DOUBLE_EQ(players.position(Spotify), 12.5);
    EXPECT_EQ(players.scripts().filter("set lyPosition to 12.500\n").size(), 1);
    EXPECT_EQ(press("seek", 9999), Outcome{});
    EXPECT_DOUBLE_EQ(players.position(Spotify), 307);
}

TEST_F(MediaCommandTest, PlayerCommandsAreRefusedWithTheirErrors) {
    launch(Music, "音乐");
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        QString command;
        Outcome expected;
    } cases[] = {
        {"permission withdrawn",
         [&] { players.setPermission(Music, LYAutomationNotPermitted); },
         "next",
         {7, "播放器自动化权限不可用，本次操作未发送。"}},
        {"the script fails",
         [&] {
             // The backend does not read again after this, so its snapshot still says 180 seconds
             // and lets the seek through. The script then finds a duration of 0, and its own error
             // code and text reach the completion.
             players.setPlaylist(Music, {{"Clocks", "Coldplay", "", 0, {}, {}}});
         },
         "seek",
         {-2700, "当前媒体没有有效时长"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        playerPlaying(Music, 180);
        c.meanwhile();
        EXPECT_EQ(press(c.command, 60), c.expected);
    }

    // A lock while the script runs voids its answer; the screen is unlocked
    // again before the outcome reaches main.
    playerPlaying(Music, 180);
    // The session is locked from within the script run and unlocked before main runs. A look at
    // the present state would find nothing wrong by then, so the refusal shows that a lock in
    // between counts even when it is over.
    players.setScriptObserver([&](const QString &) { session.lockScreen(); });
    std::optional<LYError> error;
    media.performCommand("playPause", 0, [&](const std::optional<LYError> &e) { error = e; });
    dispatch().drain(ReadQueue);
    session.unlockScreen();
    dispatch().runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_EQ(outcomeOf(error), (Outcome{3072, "会话已变化，忽略媒体返回结果。"}));
}

TEST_F(MediaCommandTest, TheReadQueuesHalfRefusesWhatItCannotSend) {
    launch(Music, "音乐");
    // Permission is granted so that none of the refusals below can be put down to it.
    players.setPermission(Music, LYAutomationPermitted);
    const auto send = [&](const LYMediaCommandRequest &request, bool current) {
        std::optional<LYError> error;
        LYSerialQueue queue(ReadQueue);
        queue.async([&] { error = LYMediaSendCommand(request, [current] { return current; }); });
        dispatch().drain(ReadQueue);
        return outcomeOf(error);
    };
    const LYMediaCommandRequest quit{"automation", Music, {}, "quit", 0, 0};
    // Calling the sending function directly passes by the checks of performCommand, which answers
    // the same command with code 1. This half has to refuse by itself what it does not know.
    EXPECT_EQ(send(quit, true), (Outcome{3, "不支持该媒体命令。"}));
    EXPECT_EQ(send({"", Music, {}, "playPause", 0, 0}, true), (Outcome{8, "当前媒体接口不可用。"}));
    EXPECT_EQ(send({"automation", Music, {}, "playPause", 0, 0}, false),
              (Outcome{3072, "媒体目标已变化，本次操作未发送。"}));
    EXPECT_TRUE(players.scripts().isEmpty());
}

TEST_F(MediaCommandTest, OneCommandAtATimeAndNoneAfterTheTargetWentAway) {
    browserPlaying();
    QList<Outcome> outcomes;
    const auto record = [&](const std::optional<LYError> &error) { outcomes << outcomeOf(error); };
    media.performCommand("playPause", 0, record);
    media.performCommand("next", 0, record); // refused at once
    // The second command is answered before the queue has run, so its refusal arrives ahead of the
    // first command's success.
    EXPECT_EQ(outcomes, QList<Outcome>{(Outcome{10, "上一项媒体操作仍在处理中。"})});
    settle();
    EXPECT_EQ(outcomes.last(), Outcome{});
    EXPECT_EQ(remote.commands(), QList<int>{2});

    // The preview closes right after a press: nothing is sent.
    media.performCommand("playPause", 0, record);
    // The command is still waiting in the queue here. Its completion is called all the same, with
    // an error, and the recorded commands stay as they were.
    media.stop();
    settle();
    EXPECT_EQ(outcomes.last(), (Outcome{3072, "媒体会话已变化，操作结果已忽略。"}));
    EXPECT_EQ(remote.commands(), QList<int>{2});

    // Secure input while the queue takes the command up, over before main hears back.
    browserPlaying();
    media.performCommand("playPause", 0, record);
    session.setSecureInput(true);
    // Only the read queue runs while secure input is on, so it is this half that refuses. The
    // message says that nothing was sent, unlike the one after a stop, which says that the result
    // was ignored.
    dispatch().drain(ReadQueue);
    session.setSecureInput(false);
    dispatch().runUntilIdle();
    EXPECT_EQ(outcomes.last(), (Outcome{3072, "媒体目标已变化，本次操作未发送。"}));
}

TEST_F(MediaCommandTest, AutomationPermissionRequests) {
    launch(Music, "音乐");
    launch(Spotify, "Spotify");
    struct Answer {
        bool granted = false;
        Outcome outcome;
        bool operator==(const Answer &) const = default;
    };
    QList<Answer> answers;
    const auto record = [&](bool granted, const std::optional<LYError> &error) {
        answers << Answer{granted, outcomeOf(error)};
    };
    const auto ask = [&](const QString &bundleID) {
        media.requestAutomationForBundleID(bundleID, record);
        settle();
        // Taking the answer out of the list leaves it empty between requests, so the check at the
        // end of the test shows that no request was answered twice.
        return answers.takeLast();
    };

    EXPECT_EQ(ask(Browser), (Answer{false, {9, "可选自动化后备仅支持 Music 和 Spotify。"}}));
    session.lockScreen();
    EXPECT_EQ(ask(Music), (Answer{false, {3072, "请在当前用户会话解锁且未处于安全输入时申请授权。"}}));
    session.unlockScreen();
    EXPECT_EQ(players.promptCount(), 0);

    players.setPromptAnswer(false);
    EXPECT_EQ(ask(Spotify), (Answer{false, {-1743, "尚未获得该播放器的自动化权限。"}}));
    players.setPromptAnswer(true);
    playInPlayer(Music, {"晴天", "周杰伦", "", 269, {}, {}});
    // While consent is outstanding the preview reads nothing from the player and its snapshot
    // stays empty, though a track is playing.
    players.setPermission(Music, LYAutomationWouldRequireConsent);
    media.startForBundleID(Music);
    settle();
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Music));
    EXPECT_EQ(ask(Music), (Answer{true, {}}));
    EXPECT_EQ(players.promptCount(), 2);
    // The open preview of the player reads it at once.
    EXPECT_EQ(media.snapshot().value(LYMediaTitleKey), "晴天");

    // One request at a time.
    media.requestAutomationForBundleID(Music, record);
    media.requestAutomationForBundleID(Music, record);
    // The refusal of the second request comes at once and does not disturb the first, which is
    // granted after settling.
    EXPECT_EQ(answers.takeLast(), (Answer{false, {11, "播放器授权仍在处理中。"}}));
    settle();
    EXPECT_EQ(answers.takeLast(), (Answer{true, {}}));

    // The preview closes before the system is asked, or while it is asked.
    media.requestAutomationForBundleID(Spotify, record);
    media.stop();
    settle();
    EXPECT_EQ(answers.takeLast(), (Answer{false, {3072, "授权前会话已变化，本次未申请。"}}));
    media.startForBundleID(Music);
    settle();
    media.requestAutomationForBundleID(Spotify, record);
    // Draining the read queue lets the system be asked before the preview stops, so the answer
    // exists but is discarded. Stopping before the drain, as above, gives the other message: no
    // request was made.
    dispatch().drain(ReadQueue);
    media.stop();
    dispatch().runUntilIdle();
    EXPECT_EQ(answers.takeLast(), (Answer{false, {3072, "媒体会话已变化，授权结果未用于当前预览。"}}));
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace

/*
 * Plays the part of AppleScript for two media players by comparing each script with known
 * templates and then reading or changing player state in memory. runAppleScript logs the source,
 * calls the observer without the lock, then offers the text to readTrack and command for each
 * player and last to readCover; text that none of them recognises is a syntax error. Once a
 * template matches, the player must be running and permitted before its state is used. Whether it
 * runs is asked of the desktop's workspace, while tracks, permissions and prompts are kept here
 * under mutex_.
 */
#include "platform/sim/SimAutomation.h"

#include "base/LYEchoedText.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWorkspace.h"

#include <QLocale>
#include <algorithm>

const QString SimAutomation::Music = QStringLiteral("com.apple.Music");
const QString SimAutomation::Spotify = QStringLiteral("com.spotify.client");

namespace {

// The scripts the players understand, written out whole. «player» stands for
// the player's bundle identifier, «text» for the body of a string literal and
// «number» for a real number literal.
const QString ReadScript = QStringLiteral(R"(with timeout of 1 seconds
if not application id "«player»" is running then return {}
tell application id "«player»"
if player state is stopped then return {}
set t to current track
return {name of t as text, artist of t as text, album of t as text, duration of t as real, player position as real, player state as text, «artwork»}
end tell
end timeout)");

// Its two text slots are the expected name and artist, in that order; readCover relies on it when
// it compares them.
const QString CoverScript = QStringLiteral(R"(with timeout of 1 seconds
if not application id "com.apple.Music" is running then return missing value
tell application id "com.apple.Music"
try
set t to current track
if name of t as text is not "«text»" then return missing value
if artist of t as text is not "«text»" then return missing value
return raw data of artwork 1 of t
on error
return missing value
end try
end tell
end timeout)");

// The body slot takes one command or the whole of SeekBody. The error text for a player that is
// not running must agree with the one command returns.
const QString CommandScript = QStringLiteral(R"(with timeout of 1 seconds
if not application id "«player»" is running then error "播放器已退出"
tell application id "«player»"
«body»
end tell
end timeout)");

// Has one number slot, the wanted position in seconds. The script caps it at the duration, which
// seek repeats in C++.
const QString SeekBody = QStringLiteral(R"(set lyDuration to duration of current track as real
«milliseconds»if lyDuration is less than or equal to 0 then error "当前媒体没有有效时长"
set lyPosition to «number»
if lyPosition is greater than lyDuration then set lyPosition to lyDuration
set player position to lyPosition)");

// Carries its own line break, so that replacing the slot with nothing for Music leaves no blank
// line in the template.
const QString Milliseconds = QStringLiteral("set lyDuration to lyDuration / 1000\n");

constexpr int SyntaxError = -2741;
constexpr int ScriptError = -2700; // an `error "…"` statement

LYScriptResult failure(int number, const QString &message) {
    return {std::nullopt, number, message};
}

// The optional is filled even when the QVariant is invalid, so "missing value" still counts as
// success and differs from failure.
LYScriptResult value(const QVariant &result) {
    return {result, 0, {}};
}

// Reads an AppleScript string literal's body from position; it ends before
// the first double quote that no backslash escapes.
std::optional<QString> literalBody(const QString &source, qsizetype &position) {
    QString body;
    while (position < source.size()) {
        const QChar c = source.at(position);
        // Position stays on the closing quote, because the fixed text that follows the slot in the
        // pattern begins with that quote.
        if (c == u'"')
            return body;
        ++position;
        if (c != u'\\') {
            body += c;
            continue;
        }
        // A backslash as the last character escapes nothing, so the literal is malformed.
        if (position >= source.size())
            return std::nullopt;
        // Undoes the escaping, so a\"b in the source gives a"b. An escape other than these five
        // rejects the whole script.
        const QChar escaped = source.at(position++);
        if (escaped == u'\\' || escaped == u'"')
            body += escaped;
        else if (escaped == u'n')
            body += u'\n';
        else if (escaped == u'r')
            body += u'\r';
        else if (escaped == u't')
            body += u'\t';
        else
            return std::nullopt;
    }
    // The source ended before a closing quote.
    return std::nullopt;
}

// A real literal: digits, optionally a point and more digits.
std::optional<QString> numberLiteral(const QString &source, qsizetype &position) {
    const qsizetype start = position;
    const auto digits = [&] {
        // isDigit also accepts digits of other scripts, hence the limit to ASCII. The result tells
        // whether at least one digit was read.
        const qsizetype from = position;
        while (position < source.size() && source.at(position).isDigit() &&
               source.at(position).unicode() < 128)
            ++position;
        return position > from;
    };
    if (!digits())
        return std::nullopt;
    // A point needs digits after it: 12 and 12.5 pass, while "12." fails. A sign or a leading
    // point has already failed above.
    if (position < source.size() && source.at(position) == u'.') {
        ++position;
        if (!digits())
            return std::nullopt;
    }
    return source.mid(start, position - start);
}

// Matches source against a pattern of fixed text with «text» and «number»
// placeholders; answers what fills them, in order.
std::optional<QStringList> match(const QString &source, const QString &pattern) {
    static const QString text = QStringLiteral("«text»"), number = QStringLiteral("«number»");
    QStringList filled;
    qsizetype at = 0, from = 0;
    for (;;) {
        // Looks for the next slot of either kind; indexOf gives -1 for a kind that no longer
        // occurs, and the nearer of two found slots is taken.
        const qsizetype textSlot = pattern.indexOf(text, from), numberSlot = pattern.indexOf(number, from);
        const qsizetype slot = textSlot < 0     ? numberSlot
                               : numberSlot < 0 ? textSlot
                                                : std::min(textSlot, numberSlot);
        // With no slot left, the length -1 takes the rest of the pattern.
        const QStringView fixed = QStringView(pattern).mid(from, slot < 0 ? -1 : slot - from);
        if (QStringView(source).mid(at, fixed.size()) != fixed)
            return std::nullopt;
        at += fixed.size();
        // The source must end exactly where the pattern does, so trailing text is no match. A
        // pattern without slots answers an empty list, which still counts as a match.
        if (slot < 0)
            return at == source.size() ? std::optional(filled) : std::nullopt;
        const bool isText = slot == textSlot;
        const auto read = isText ? literalBody(source, at) : numberLiteral(source, at);
        if (!read)
            return std::nullopt;
        filled << *read;
        // The two positions advance separately: the reader has moved past the literal in the
        // source, and this moves past the placeholder in the pattern.
        from = slot + (isText ? text : number).size();
    }
}

QString forPlayer(QString pattern, const QString &player) {
    return pattern.replace(QStringLiteral("«player»"), player);
}

double seconds(const QString &player, double reported) {
    // Spotify reports milliseconds, so 240000 becomes 240 seconds; Music's value is already in
    // seconds.
    return player == SimAutomation::Spotify ? reported / 1000 : reported;
}

} // namespace

SimAutomation::SimAutomation(SimDesktop &desktop) : desktop_(desktop) {}

bool SimAutomation::running(const QString &bundleID) const {
    const QList<LYRunningApplication> apps = desktop_.workspace().runningApplications();
    return std::any_of(apps.begin(), apps.end(),
                       [&](const LYRunningApplication &app) { return app.bundleIdentifier == bundleID; });
}

QString SimAutomation::applicationName(const QString &bundleID) const {
    for (const LYRunningApplication &app : desktop_.workspace().runningApplications())
        if (app.bundleIdentifier == bundleID)
            return app.localizedName;
    return bundleID;
}

int SimAutomation::statusLocked(const QString &bundleID) const {
    // Comes before the stored permission, which stays in the map and counts again once the
    // application runs.
    if (!running(bundleID))
        return LYAutomationProcessNotFound;
    const auto it = permissions_.find(bundleID);
    return it == permissions_.end() ? LYAutomationWouldRequireConsent : it->second;
}

LYScriptResult SimAutomation::notPermitted(const QString &bundleID) const {
    return failure(
        LYAutomationNotPermitted,
        QStringLiteral("未获得授权将 Apple 事件发送给“%1”。").arg(LYEchoedText(applicationName(bundleID))));
}

LYScriptResult SimAutomation::runAppleScript(const QString &source) {
    std::function<void(const QString &)> observer;
    {
        std::lock_guard lock(mutex_);
        scripts_ << source;
        observer = scriptObserver_;
    }
    // Called on a copy with the lock released, so it may change the players or wait for another
    // thread that does. Matching starts afterwards, so this script's answer already reflects such
    // a change.
    if (observer)
        observer(source);
    std::lock_guard lock(mutex_);
    // The templates contain the player's bundle identifier, so a script cannot match for both
    // players. The cover script exists for Music alone and is tried once, after the loop.
    for (const QString &player : {Music, Spotify}) {
        if (auto result = readTrack(source, player))
            return *result;
        if (auto result = command(source, player))
            return *result;
    }
    if (auto result = readCover(source))
        return *result;
    return failure(SyntaxError, QStringLiteral("语法错误：脚本无法编译。"));
}

std::optional<LYScriptResult> SimAutomation::readTrack(const QString &source, const QString &player) {
    QString pattern = forPlayer(ReadScript, player);
    // Music has no artwork address to ask for, so its script holds an empty string literal in that
    // place.
    pattern.replace(QStringLiteral("«artwork»"),
                    player == Spotify ? QStringLiteral("artwork url of t as text") : QStringLiteral("\"\""));
    if (!match(source, pattern))
        return std::nullopt;
    // The script itself returns an empty list when the player is not running, so this is success
    // and comes before the permission check.
    if (!running(player))
        return value(QVariantList{});
    if (statusLocked(player) != LYAutomationPermitted)
        return notPermitted(player);
    const Player &state = players_[player];
    // The check for tracks also protects the access by index below.
    if (state.state == SimPlayerState::Stopped || state.tracks.isEmpty())
        return value(QVariantList{});
    const SimPlayerTrack &track = state.tracks.at(state.current);
    // The order follows the script's return list. Duration keeps the player's own unit, while
    // position is in seconds for both players.
    return value(QVariantList{track.name, track.artist, track.album, track.duration, state.position,
                              state.state == SimPlayerState::Playing ? QStringLiteral("playing")
                                                                     : QStringLiteral("paused"),
                              player == Spotify ? track.artworkURL : QString()});
}

std::optional<LYScriptResult> SimAutomation::readCover(const QString &source) {
    const auto filled = match(source, CoverScript);
    if (!filled)
        return std::nullopt;
    const QVariant missing;
    // A missing permission answers "missing value" here, where readTrack reports an error.
    if (!running(Music) || statusLocked(Music) != LYAutomationPermitted)
        return value(missing);
    const Player &state = players_[Music];
    if (state.state == SimPlayerState::Stopped || state.tracks.isEmpty())
        return value(missing);
    const SimPlayerTrack &track = state.tracks.at(state.current);
    // The track may have changed since the caller read it; comparing name and artist keeps another
    // track's cover from being returned.
    if (track.name != filled->at(0) || track.artist != filled->at(1) || track.artwork.isEmpty())
        return value(missing);
    return value(track.artwork);
}

std::optional<LYScriptResult> SimAutomation::command(const QString &source, const QString &player) {
    const QString frame = forPlayer(CommandScript, player);
    QString seekBody = SeekBody;
    seekBody.replace(QStringLiteral("«milliseconds»"), player == Spotify ? Milliseconds : QString());
    std::optional<QString> word;
    std::optional<QStringList> seekValues;
    // Each candidate makes a complete script, and the match covers the whole source, so at most
    // one of them fits.
    for (const QString &candidate :
         {QStringLiteral("playpause"), QStringLiteral("next track"), QStringLiteral("previous track")})
        if (match(source, QString(frame).replace(QStringLiteral("«body»"), candidate)))
            word = candidate;
    // Seek is tried only when no plain command fitted; its match holds the position as text.
    if (!word && !(seekValues = match(source, QString(frame).replace(QStringLiteral("«body»"), seekBody))))
        return std::nullopt;
    // Unlike readTrack, this is an error, because the command script raises one itself.
    if (!running(player))
        return failure(ScriptError, QStringLiteral("播放器已退出"));
    if (statusLocked(player) != LYAutomationPermitted)
        return notPermitted(player);
    // The C locale reads a point as the decimal sign, whatever the system's language.
    if (seekValues)
        return seek(player, QLocale::c().toDouble(seekValues->at(0)));
    Player &state = players_[player];
    // Playing becomes paused; both paused and stopped become playing.
    if (*word == QStringLiteral("playpause")) {
        state.state =
            state.state == SimPlayerState::Playing ? SimPlayerState::Paused : SimPlayerState::Playing;
    } else {
        // The index stops at the ends: with three tracks, next at index 2 stays at 2 and previous
        // at 0 stays at 0. Without tracks the upper bound is held at 0, since clamp needs ordered
        // bounds. Position returns to 0 even when the index stays.
        const int step = *word == QStringLiteral("next track") ? 1 : -1;
        state.current = std::clamp(state.current + step, 0, std::max(0, int(state.tracks.size()) - 1));
        state.position = 0;
    }
    return value(QVariant());
}

LYScriptResult SimAutomation::seek(const QString &player, double position) {
    Player &state = players_[player];
    // Converted to seconds so that it can be compared with position. An empty playlist counts as
    // duration 0 and takes the error path below.
    const double duration =
        state.tracks.isEmpty() ? 0 : seconds(player, state.tracks.at(state.current).duration);
    if (duration <= 0)
        return failure(ScriptError, QStringLiteral("当前媒体没有有效时长"));
    // Seeking to 300 in a track of 240 seconds lands on 240. No lower bound is needed, as
    // numberLiteral accepts no minus sign.
    state.position = std::min(position, duration);
    return value(QVariant());
}

int SimAutomation::permissionStatus(const QString &bundleID, bool askUser) {
    std::lock_guard lock(mutex_);
    const int status = statusLocked(bundleID);
    // Only an undetermined permission can prompt; an application that is not running is reported
    // as such without asking.
    if (status != LYAutomationWouldRequireConsent || !askUser)
        return status;
    ++prompts_;
    // The answer is stored, so a later call returns it without a second prompt.
    permissions_[bundleID] = promptAnswer_ ? LYAutomationPermitted : LYAutomationNotPermitted;
    return permissions_[bundleID];
}

void SimAutomation::setPlaylist(const QString &player, const QList<SimPlayerTrack> &tracks) {
    std::lock_guard lock(mutex_);
    // Replaces the whole player, which also resets its index, state and position.
    players_[player] = Player{tracks};
}

void SimAutomation::setPlayerState(const QString &player, SimPlayerState state) {
    std::lock_guard lock(mutex_);
    // An unknown player is created here with no tracks, as in setPosition.
    players_[player].state = state;
}

void SimAutomation::setPosition(const QString &player, double seconds) {
    std::lock_guard lock(mutex_);
    players_[player].position = seconds;
}

void SimAutomation::setPermission(const QString &bundleID, int status) {
    std::lock_guard lock(mutex_);
    permissions_[bundleID] = status;
}

void SimAutomation::setPromptAnswer(bool grant) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = grant;
}

void SimAutomation::setScriptObserver(std::function<void(const QString &)> observer) {
    std::lock_guard lock(mutex_);
    scriptObserver_ = std::move(observer);
}

SimPlayerState SimAutomation::playerState(const QString &player) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(player);
    // An unknown player reads as a fresh one would, and find adds no entry; position and
    // trackIndex do the same.
    return it == players_.end() ? SimPlayerState::Stopped : it->second.state;
}

double SimAutomation::position(const QString &player) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(player);
    return it == players_.end() ? 0 : it->second.position;
}

int SimAutomation::trackIndex(const QString &player) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(player);
    return it == players_.end() ? 0 : it->second.current;
}

QStringList SimAutomation::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

int SimAutomation::promptCount() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

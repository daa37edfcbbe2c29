/*
 * Reads windows from the simulated window list and writes them as rules into the engine's
 * profiles. frontWindows() supplies the window records for both storing everything and finding the
 * focused one, and rule() turns such a record into its stored form. A profile belongs to a display
 * arrangement, recognised by the fingerprint of currentDisplays(). The two store methods edit the
 * engine's own profile array and then call its save(), whose failure they report as -1.
 */
#pragma once

#include "layouts/QYCaptureService.h"
#include "layouts/QYEngine.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

// A stand-in for the engine's capture while it is built elsewhere: reads the
// simulated desktop through the platform interfaces and stores one rule per
// application (its frontmost on-screen window) into the engine's store. It
// counts the capture calls, so tests see what was read.
class SimCapture : public QYCaptureService {
  public:
    // Keeps a reference only, so the engine has to outlive this object.
    explicit SimCapture(QYEngine &engine) : engine_(engine) {}

    // Raised on entry, so calls that go on to fail are counted too.
    int storeAllCalls = 0, focusedWindowCalls = 0, storeWindowCalls = 0;

    QJsonArray currentDisplays() override {
        Displays &displays = LYPlatform().displays();
        QList<quint32> list;
        // Zero is success. On failure the result is an empty array, which callers cannot tell from
        // having no displays.
        if (displays.activeDisplayList(&list) != 0)
            return {};
        QJsonArray records;
        for (quint32 number : list) {
            const QRectF bounds = displays.bounds(number);
            // Flags are the numbers 0 and 1, not booleans. The mirror flag is fixed at 0, so no
            // display is reported as mirrored.
            records.append(QJsonObject{{"id", displays.uuid(number)},
                                       {"name", "显示器"},
                                       {"x", bounds.x()},
                                       {"y", bounds.y()},
                                       {"width", bounds.width()},
                                       {"height", bounds.height()},
                                       {"rotation", displays.rotation(number)},
                                       {"mirror", 0},
                                       {"main", number == displays.mainDisplay() ? 1 : 0}});
        }
        return records;
    }

    // Returns a copy of the first profile whose fingerprint matches the displays as they are now;
    // changing the copy does not change the store.
    std::optional<QJsonObject> currentProfile() override {
        const QString fingerprint = QYEngine::fingerprintForDisplays(currentDisplays());
        for (const QJsonValue &profile : engine_.profiles())
            if (profile.toObject().value("fingerprint").toString() == fingerprint)
                return profile.toObject();
        return std::nullopt;
    }

    // Returns the number of rules stored, or -1 when saving fails. Zero is a success with no
    // windows to store. Front windows of processes 5, 5 and 7 give two rules.
    int storeAllWindows(LYError *error) override {
        ++storeAllCalls;
        QJsonArray rules;
        // The windows arrive front to back, so the first one met for a process is its frontmost
        // and later ones are passed over. The key is the pid, so two processes with one bundle
        // identifier get a rule each.
        QList<qint32> seen;
        for (const QJsonObject &window : frontWindows())
            if (!seen.contains(window.value("pid").toInt())) {
                seen << window.value("pid").toInt();
                rules.append(rule(window));
            }
        const QJsonArray displays = currentDisplays();
        const QString fingerprint = QYEngine::fingerprintForDisplays(displays);
        // A reference to the engine's array, not a copy: the assignments below are what save()
        // then writes.
        QJsonArray &profiles = engine_.profiles();
        qsizetype index = -1;
        // The index test in the condition ends the loop at the first match; -1 afterwards means
        // this arrangement has no profile yet.
        for (qsizetype i = 0; i < profiles.size() && index < 0; ++i)
            if (profiles[i].toObject().value("fingerprint").toString() == fingerprint)
                index = i;
        QJsonObject profile = index >= 0
                                  ? profiles[index].toObject()
                                  : QJsonObject{{"id", newID()},
                                                {"name", QStringLiteral("%1 台显示器").arg(displays.size())},
                                                {"fingerprint", fingerprint},
                                                {"displays", withoutNumbers(displays)}};
        // Replaces the earlier rules as a whole. An existing profile keeps its id, name and
        // displays; its rules all get new ids.
        profile.insert("windows", rules);
        if (index >= 0)
            profiles[index] = profile;
        else
            profiles.append(profile);
        return engine_.save(error) ? int(rules.size()) : -1;
    }

    // Takes focus to mean the frontmost listed window of the front application. The record still
    // carries its pid and has no id; storeWindow() sees to both.
    std::optional<QJsonObject> focusedWindow(LYError *error) override {
        ++focusedWindowCalls;
        const auto front = LYPlatform().workspace().frontmostApplication();
        // With no application in front nothing matches, and the call ends in the same error as a
        // front application without a window.
        for (const QJsonObject &window : frontWindows())
            if (front && window.value("pid").toInt() == front->pid)
                return window;
        LYFail(error, "QYEngine", 84, "没有可保存的活动窗口");
        return std::nullopt;
    }

    // Returns 1 when a rule was added, 0 when an existing one was replaced, and -1 when the
    // profile is unknown or saving fails.
    int storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) override {
        ++storeWindowCalls;
        QJsonArray &profiles = engine_.profiles();
        for (qsizetype i = profiles.size() - 1; i >= 0; --i) {
            QJsonObject profile = profiles[i].toObject();
            if (profile.value("id").toString() != profileID)
                continue;
            QJsonArray rules = profile.value("windows").toArray();
            int added = 1;
            // There is no early exit, so if several rules share the bundle identifier each of them
            // is replaced, and each keeps its own id.
            for (qsizetype r = 0; r < rules.size(); ++r)
                if (rules[r].toObject().value("bundleID") == window.value("bundleID")) {
                    QJsonObject replaced = rule(window);
                    // rule() has just made a new id; putting the old one back keeps the rule the
                    // same entry to whatever refers to it.
                    replaced.insert("id", rules[r].toObject().value("id"));
                    rules[r] = replaced;
                    added = 0;
                }
            if (added)
                rules.append(rule(window));
            profile.insert("windows", rules);
            // Both the rules and the profile are copies taken out of the JSON, so each has to be
            // put back one level up before saving.
            profiles[i] = profile;
            return engine_.save(error) ? added : -1;
        }
        // Reached only when no profile has the id; nothing has been changed or saved by then.
        LYFail(error, "QYEngine", 86, "目标布局不存在");
        return -1;
    }

  private:
    static QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

    // Works on its own copy of the array, so the caller's records stay whole. Each object is
    // copied out, changed and assigned back through the element reference.
    static QJsonArray withoutNumbers(QJsonArray displays) {
        for (QJsonValueRef display : displays) {
            QJsonObject object = display.toObject();
            object.remove("cgID");
            display = object;
        }
        return displays;
    }

    // The pid goes because it means nothing once the process ends. A fresh id is made on each
    // call, so the same window gives two different rules.
    static QJsonObject rule(const QJsonObject &window) {
        QJsonObject rule = window;
        rule.remove("pid");
        rule.insert("id", newID());
        rule.insert("matchScope", "application");
        return rule;
    }

    // On-screen normal windows of other applications, front to back.
    static QList<QJsonObject> frontWindows() {
        Workspace &workspace = LYPlatform().workspace();
        QList<QJsonObject> windows;
        for (const QVariant &value :
             LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true)) {
            const QVariantMap row = value.toMap();
            const qint32 pid = row.value(LYWindowOwnerPIDKey).toInt();
            const auto app = workspace.runningApplication(pid);
            // Keeps layer 0 only, where ordinary windows lie, and drops windows whose process is
            // no longer running or is this program itself.
            if (row.value(LYWindowLayerKey).toInt() != 0 || !app || pid == workspace.processIdentifier())
                continue;
            // The bounds are a map inside the row. A missing key would read as 0, not as an error.
            const QVariantMap bounds = row.value(LYWindowBoundsKey).toMap();
            windows << QJsonObject{{"pid", pid},
                                   {"bundleID", app->bundleIdentifier},
                                   {"appName", app->localizedName},
                                   {"title", row.value(LYWindowNameKey).toString()},
                                   {"x", bounds.value(LYWindowBoundsXKey).toDouble()},
                                   {"y", bounds.value(LYWindowBoundsYKey).toDouble()},
                                   {"width", bounds.value(LYWindowBoundsWidthKey).toDouble()},
                                   {"height", bounds.value(LYWindowBoundsHeightKey).toDouble()},
                                   {"pattern", ""},
                                   {"exclusive", false}};
        }
        return windows;
    }

    QYEngine &engine_;
};

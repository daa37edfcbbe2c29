#pragma once

#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindow.h"

#include <QString>
#include <functional>

// Four windows of three applications on the simulated desktop, for the
// window switcher: Notes' List, Mail's Inbox and Draft, Photos' Album.
struct LYRecentWindows {
    explicit LYRecentWindows(SimDesktop &desktop) : desktop(desktop) {}

    // The user works in List, Draft, Inbox and Album, in this order, each
    // brought forward and focused; settle runs after each.
    void use(const std::function<void()> &settle) {
        for (const auto &[app, window] :
             {std::pair{&notes, &list}, {&mail, &draft}, {&mail, &inbox}, {&photos, &album}}) {
            app->activate();
            app->focus(*window);
            window->raise();
            settle();
        }
    }
    // The name of the frontmost of the four; empty when another application's
    // window is in front. The program's own panels float over them and do not count.
    QString front() const {
        const qint32 own = desktop.ownApplication().pid();
        for (const quint32 number : desktop.windowOrder()) {
            const SimWindow *shown = desktop.window(number);
            if (shown && shown->pid() == own)
                continue;
            for (const auto &[window, name] :
                 {std::pair{&list, "List"}, {&draft, "Draft"}, {&inbox, "Inbox"}, {&album, "Album"}})
                if (window->number() == number)
                    return name;
            return {};
        }
        return {};
    }

    SimDesktop &desktop;
    SimApplication &notes = desktop.launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimWindow &list = notes.addWindow({.title = "List", .frame = QRectF(300, 200, 500, 500)});
    SimApplication &mail = desktop.launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow &inbox = mail.addWindow({.title = "Inbox", .frame = QRectF(100, 100, 800, 600)});
    SimWindow &draft = mail.addWindow({.title = "Draft", .frame = QRectF(200, 150, 600, 400)});
    SimApplication &photos = desktop.launchApplication({.bundleID = "com.example.Photos", .name = "Photos"});
    SimWindow &album = photos.addWindow({.title = "Album", .frame = QRectF(400, 250, 700, 500)});
};

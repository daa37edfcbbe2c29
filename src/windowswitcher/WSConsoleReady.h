#pragma once

// The switcher's session check, asked afresh on every call: the session's
// dictionary says on the console, login done, screen not locked and this
// process's effective user, and Accessibility is trusted. Secure input is
// left to the caller.
bool WSConsoleReady();

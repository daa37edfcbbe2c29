#pragma once

// The login session is this process's own and in use: its dictionary says on
// the console, login done and screen not locked (all real Booleans), its user
// id is the effective user id, and Accessibility is trusted. Secure input is
// left to the caller. Asked afresh on every call; any thread.
bool LYConsoleSessionReady();

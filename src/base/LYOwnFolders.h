#pragma once

#include <QString>

// The program's own folders and files are the user's alone. New ones are made
// so (LYCreateFolders 0700, the atomic writes 0600); these take group and
// other permissions from existing ones, and only those: a bit is never added,
// so a folder or file the user made read-only stays read-only.

// Removes the group and other permission bits of path, a folder or regular
// file of this user. A link, anything else, another user's file, or a path
// that cannot be opened stays as it is.
void LYMakeOwnerOnly(const QString &path);

// At start, once this process holds the instance lock, so that no other
// instance is writing: the data folder and the files in it that are the
// program's own by name (LYIsOwnDataFileName) become owner-only, and the
// temporary files that an interrupted write of one of them left are
// removed; the configuration folder and its defaults file become owner-only.
// Every other file in the folders is left alone. The two folders themselves
// may be links (the user's choice of place); links inside them are never
// followed.
void LYTidyOwnFolders();

#pragma once

#include <QString>

// The program's own folders and files are the user's alone: folders 0700,
// files 0600. New ones are made so (LYCreateFolders, the atomic writes); these
// bring existing ones there.

// Gives path owner-only permissions: 0700 for a folder, 0600 for a regular
// file. A link, anything else, or a path that cannot be opened stays as it is.
void LYMakeOwnerOnly(const QString &path);

// At start, once this process holds the instance lock, so that no other
// instance is writing: the data folder and every regular file in it become
// owner-only and the temporary files that an interrupted write left there are
// removed; the configuration folder and its defaults file become owner-only.
// The two folders themselves may be links (the user's choice of place); links
// inside them are never followed.
void LYTidyOwnFolders();

// What reaches the disk when DOS asks (function 68h, commit a file; function 0Dh, reset the
// disk): on this host the page cache holds what MS-DOS would hold in its buffers.
//
// A commit syncs the file (fsync of its descriptor); the folder that holds the file's name, where
// the layer changed it since its last sync, is then owed a sync, paid before the layer's next
// change that a power cut must not show without the names committed before it: a delete, a
// rename, a file emptied or opened to be written, twins removed, a child program. So a file
// committed and then replaced, or a mark committed before what it marks is removed, keeps its
// order on the disk, while an extraction's new files, one after another, share their folder's
// sync (a name made and not synced would be lost with the folder's page in a power cut, and the
// file with it, but nothing that comes after it depends on it until the next such change). A
// failed payment fails the change that needed it. A reset syncs every folder that
// the layer changed and has not synced (deletes, renames, new names), and every file that a
// handle changed and that no commit has synced since; where the layer cannot name what changed
// (a child program ran, more such files than it keeps), it syncs each file system of the drives
// concerned whole (syncfs). A folder descriptor held O_PATH cannot be synced: a readable one is
// opened at its first sync and kept with the folder for the next.
#pragma once

#include <sys/stat.h>

#include <memory>

class HostFolder;

// A file whose last change (data, size, times, attributes) no commit has synced.
void HostNoteUnsyncedFile(const struct stat& info) noexcept;
// A file synced by a commit, or whose last name went: nothing of it is left to sync.
void HostNoteSyncedFile(const struct stat& info) noexcept;
// Changes the layer did not make itself (a child program ran): the next reset syncs the file
// systems of every mapped drive whole.
void HostNoteChangesElsewhere() noexcept;
// The reset: what the two above left, and every folder the layer changed.
void HostSyncEverything() noexcept;
// A commit's folder sync, owed until HostPayFolderSyncs (above).
void HostOweFolderSync(const std::shared_ptr<HostFolder>& folder) noexcept;
// Syncs each folder owed: 0, or -1 with errno of the first that failed (it stays owed).
int HostPayFolderSyncs() noexcept;

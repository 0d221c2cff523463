// The faults that the fault-injecting file system (support/fault_fs_server.cpp) brings to the
// files and folders below its mount point, chosen per test, and their form on its command line.
// Paths are relative to the mount point, in the host's spelling ("VELOMAR/VLHELP.TXT").
#pragma once

#include <string>
#include <vector>

// A close (the flush of close(2)) of a handle that wrote to the file reports error, once per
// handle, and what the handle wrote never reaches the file: as a network drive (NFS, SMB, sshfs)
// reports a write it could not make (a quota, a full disk on the server) only at the close.
struct CloseFault {
  std::string path;
  int error = 0;  // EIO, ENOSPC, EDQUOT, ...
};

// A listing of the folder delivers "." and ".." and then the folder's entries as the host has
// them, but the listings from the fromListing-th on (counting from 1, per folder) report error
// once entries have been delivered: readdir(3) then ends early with errno set.
struct ListingFault {
  std::string folder;  // "" is the mount point itself
  int entries = 2;
  int fromListing = 1;
  int error = 0;
};

struct FaultPlan {
  std::vector<CloseFault> closes;
  std::vector<ListingFault> listings;
  // Whether the server also logs what reached it, one event a line: the changes ("create P",
  // "write P" at a handle's first write, "utimens P", "unlink P", "rename P Q", "mkdir P") and
  // the syncs ("fsync P", "fsyncdir P"), so that a test can tell what was on the disk when.
  bool events = false;
};

// The plan as arguments ("close:PATH:EIO", "listing:FOLDER:2:1:EIO", "events"), and back; false
// (why in error) for an argument that is none.
std::vector<std::string> FaultPlanArguments(const FaultPlan& plan);
bool ParseFaultArgument(const std::string& argument, FaultPlan& plan, std::string& error);
// An errno by its name ("EIO"), 0 when it has none; and the name of one.
int ErrnoNamed(const std::string& name);
std::string ErrnoName(int error);

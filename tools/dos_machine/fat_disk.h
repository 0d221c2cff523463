// The drives of a FreeDOS machine as image files, made from host folders and read back into
// them: hard disks as DOS's FDISK and FORMAT leave them (an MBR with one FAT partition on the
// second track), diskettes, and a copy of a boot diskette with files of the machine's own put on
// it. mkfs.fat (dosfstools) formats, mtools copies, keeping the files' dates both ways.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sector where the one partition of a hard disk image begins: 16 heads, 63 sectors a track,
// the partition from the second track on.
inline constexpr int64_t kPartitionStartSector = 63;
// A hard disk image's partition as an mtools drive ("c.img@@32256").
std::string PartitionDrive(const std::string& image);

// The bytes a folder's files take on a FAT drive with clusters of at most 4 KB, with a cluster
// for each folder.
int64_t SpaceFor(const std::string& folder);

// The size of a drive C: made from the folder: room for twice its files, 32 MB at least.
int64_t DriveCBytes(const std::string& folder);

// A hard disk image of whole cylinders, at least bytes long: an MBR with one active partition
// from kPartitionStartSector to the end, formatted as FAT12 below 16 MB and FAT16 from there on,
// and filled with the files and folders of the folder (none when it is empty). False with the
// reason appended to *error.
bool MakeHardDisk(const std::string& image, int64_t bytes, const std::string& label,
                  const std::string& folder, std::string* error);
// A 2.88 MB diskette image holding the files and folders of the folder (none when empty).
bool MakeDiskette(const std::string& image, const std::string& folder, std::string* error);
// A writable copy of the boot diskette with the files given on it: each its name on A:\ and its
// contents.
bool CopyBootDiskette(const std::string& diskette, const std::string& image,
                      const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error);

// Copies the files and folders of the host folder (when given) into the root of the mtools drive
// (PartitionDrive, or a diskette image), keeping their dates.
bool FillDrive(const std::string& drive, const std::string& folder, std::string* error);
// Empties the host folder and copies into it everything on the mtools drive.
bool ExtractDrive(const std::string& drive, const std::string& folder, std::string* error);
// Puts the host file into the root of the mtools drive, unless a file of that name there holds
// the same bytes already.
bool PutFileUnlessSame(const std::string& drive, const std::string& hostFile, std::string* error);
// Copies a file of the drive's root ("CALLS.TXT") to the host path.
bool TakeFile(const std::string& drive, const std::string& name, const std::string& hostPath,
              std::string* error);

// The sector of the disk image that holds byte offset of the host file, whose copy is on the
// image: found by its 512 bytes (the file's sector there, which a cluster always begins), so
// that no file system layout needs reading. -1 with the reason in *error when no sector matches.
int64_t SectorHolding(const std::string& image, const std::string& file, int64_t offset,
                      std::string* error);

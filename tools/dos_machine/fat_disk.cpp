/*
 * Builds FAT images with mkfs.fat and moves files in and out with mtools, keeping no state but the
 * image files. A hard disk is made in a fixed order: a zeroed file of whole cylinders, the file
 * system at the partition's offset, the MBR in front of it, then the files. The copying functions
 * take a drive string, either a plain diskette image or the image with a byte offset from
 * PartitionDrive, so the same code serves both.
 */
#include "dos_machine/fat_disk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dos_machine/host_programs.h"
#include "dos_machine/machine_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kHeads = 16, kSectorsPerTrack = 63;
constexpr int64_t kCylinderSectors = kHeads * kSectorsPerTrack;
static_assert(kPartitionStartSector == kSectorsPerTrack, "the partition starts on track two");

// The CHS bytes of a partition table entry for the sector.
void PutChs(uint8_t* at, int64_t sector) {
  // Heads and cylinders count from 0, sectors in a track from 1: sector 63 is cylinder 0, head 1,
  // sector 1, stored as 01 01 00.
  int64_t cylinder = sector / kCylinderSectors;
  int head = static_cast<int>(sector / kSectorsPerTrack % kHeads);
  int inTrack = static_cast<int>(sector % kSectorsPerTrack + 1);
  // The entry has ten bits for the cylinder, so a sector further out gets the highest address that
  // fits, stored as 0F FF FF.
  if (cylinder > 1023) cylinder = 1023, head = kHeads - 1, inTrack = kSectorsPerTrack;
  at[0] = static_cast<uint8_t>(head);
  // Bits 8 and 9 of the cylinder share a byte with the sector: cylinder 600 (258h) puts 80h here
  // and 58h in the next byte.
  at[1] = static_cast<uint8_t>((cylinder >> 2 & 0xC0) | inTrack);
  at[2] = static_cast<uint8_t>(cylinder);
}

// The partition table's one entry, active, and the MBR's signature.
bool WritePartitionTable(const std::string& image, int64_t sectors, bool fat16,
                         std::string* error) {
  const int64_t partition = sectors - kPartitionStartSector;
  uint8_t entry[16] = {0x80};
  PutChs(entry + 1, kPartitionStartSector);
  // The type follows the partition's sectors, not the image's: 01h is FAT12, 04h FAT16 below 65536
  // sectors, 06h FAT16 from there on.
  entry[4] = !fat16 ? 0x01 : partition < 65536 ? 0x04 : 0x06;
  PutChs(entry + 5, sectors - 1);
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<uint8_t>(kPartitionStartSector >> (8 * i));
    entry[12 + i] = static_cast<uint8_t>(partition >> (8 * i));
  }
  // Opening for reading as well keeps the image's contents; for writing alone it would be
  // truncated.
  std::fstream disk(image, std::ios::in | std::ios::out | std::ios::binary);
  disk.seekp(446);
  disk.write(reinterpret_cast<const char*>(entry), sizeof entry);
  disk.seekp(510);
  disk.write("\x55\xAA", 2);
  // A failed open, seek or write leaves the stream failed, so this one test covers them all.
  if (disk.flush()) return true;
  *error += "cannot write the partition table of " + image + "\n";
  return false;
}

}  // namespace

std::string PartitionDrive(const std::string& image) {
  return image + "@@" + std::to_string(kPartitionStartSector * 512);
}

int64_t SpaceFor(const std::string& folder) {
  int64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    const int64_t size =
        entry.is_regular_file(error) ? static_cast<int64_t>(entry.file_size(error)) : 0;
    // Sizes round up to whole clusters: 5000 bytes count as 8192, an empty file as 0.
    bytes += (size + 4095) / 4096 * 4096 + (entry.is_directory(error) ? 4096 : 0);
  }
  return bytes;
}

int64_t DriveCBytes(const std::string& folder) {
  return std::max<int64_t>(32 << 20, 2 * SpaceFor(folder));
}

bool MakeHardDisk(const std::string& image, int64_t bytes, const std::string& label,
                  const std::string& folder, std::string* error) {
  // Rounds up after adding the first track, so that the partition alone holds the bytes asked for:
  // 32 MB is 65536 sectors, which gives 66 cylinders, 66528 sectors in all and 66465 in the
  // partition.
  const int64_t cylinders =
      (bytes / 512 + kPartitionStartSector + kCylinderSectors - 1) / kCylinderSectors;
  const int64_t sectors = cylinders * kCylinderSectors;
  const int64_t partition = sectors - kPartitionStartSector;
  const bool fat16 = sectors * 512 >= (16 << 20);
  std::error_code ignored;
  fs::remove(image, ignored);
  // Growing an empty file makes it read as zeros, so nothing of an earlier image remains and the
  // MBR is blank outside its entry and signature.
  WriteWholeFile(image, "");
  fs::resize_file(image, static_cast<uintmax_t>(sectors * 512), ignored);
  const std::string start = std::to_string(kPartitionStartSector);
  // mkfs.fat takes the size in 1 KB blocks, hence half the sectors; of 66465 the odd last one
  // stays outside the file system. The -h value records the sectors in front of the partition in
  // its boot sector.
  return RunHostTool("mkfs.fat",
                     {"--offset", start, "-h", start, "-g",
                      std::to_string(kHeads) + "/" + std::to_string(kSectorsPerTrack), "-F",
                      fat16 ? "16" : "12", "-n", label, image, std::to_string(partition / 2)},
                     error) &&
         WritePartitionTable(image, sectors, fat16, error) &&
         FillDrive(PartitionDrive(image), folder, error);
}

bool MakeDiskette(const std::string& image, const std::string& folder, std::string* error) {
  std::error_code ignored;
  // With -C mkfs.fat creates the image itself and refuses one that exists.
  fs::remove(image, ignored);
  return RunHostTool("mkfs.fat", {"-C", "-n", "DISKETTE", image, "2880"}, error) &&
         FillDrive(image, folder, error);
}

bool CopyBootDiskette(const std::string& diskette, const std::string& image,
                      const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error) {
  std::error_code failed;
  fs::copy_file(diskette, image, fs::copy_options::overwrite_existing, failed);
  if (failed) {
    *error += "cannot copy " + diskette + ": " + failed.message() + "\n";
    return false;
  }
  // The copy takes over the permissions of the diskette, and mcopy could not write to a read-only
  // one.
  fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  failed);
  if (files.empty()) return true;
  // The files on their way, in a folder beside the image.
  const std::string boot = image + ".files";
  fs::remove_all(boot, failed);
  fs::create_directories(boot, failed);
  std::vector<std::string> args = {"-o", "-i", image};
  for (const auto& [name, contents] : files) {
    if (!WriteWholeFile(boot + "/" + name, contents)) {
      *error += "cannot write " + boot + "/" + name + "\n";
      return false;
    }
    args.push_back(boot + "/" + name);
  }
  args.push_back("::/");
  return RunHostTool("mcopy", args, error);
}

bool FillDrive(const std::string& drive, const std::string& folder, std::string* error) {
  std::vector<std::string> args = {"-s", "-m", "-D", "o", "-i", drive};
  const size_t options = args.size();
  std::error_code ignored;
  if (!folder.empty())
    for (const auto& item : fs::directory_iterator(folder, ignored)) args.push_back(item.path());
  // mcopy needs at least one source, so an empty or unnamed folder ends here as a success.
  if (args.size() == options) return true;  // nothing to copy
  args.push_back("::/");
  return RunHostTool("mcopy", args, error);
}

bool ExtractDrive(const std::string& drive, const std::string& folder, std::string* error) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  for (const auto& item : fs::directory_iterator(folder, ignored))
    fs::remove_all(item.path(), ignored);
  const ProcessRun listing = RunHostProgram("mdir", {"-b", "-i", drive, "::/"});
  // The pattern ::* would match nothing on an empty drive and make mcopy fail. A failed listing is
  // not taken for an empty drive: mcopy then runs and its result decides.
  if (listing.exitCode == 0 && listing.out.empty()) return true;  // nothing on it
  return RunHostTool("mcopy", {"-s", "-m", "-n", "-i", drive, "::*", folder + "/"}, error);
}

bool PutFileUnlessSame(const std::string& drive, const std::string& hostFile, std::string* error) {
  const std::string name = fs::path(hostFile).filename().string();
  const ProcessRun there = RunHostProgram("mtype", {"-i", drive, "::/" + name});
  // Both the exit code and the bytes must agree; a file missing from the drive fails the first and
  // is copied. Dates are not compared, so an equal file keeps the one it has there.
  if (there.exitCode == 0 && there.out == ReadWholeFile(hostFile)) return true;
  return RunHostTool("mcopy", {"-o", "-m", "-i", drive, hostFile, "::/"}, error);
}

bool TakeFile(const std::string& drive, const std::string& name, const std::string& hostPath,
              std::string* error) {
  std::error_code ignored;
  // After a failed copy no older file is left to be taken for the new one.
  fs::remove(hostPath, ignored);
  return RunHostTool("mcopy", {"-o", "-n", "-i", drive, "::/" + name, hostPath}, error);
}

int64_t SectorHolding(const std::string& image, const std::string& file, int64_t offset,
                      std::string* error) {
  constexpr int64_t kSector = 512;
  std::ifstream in(file, std::ios::binary);
  // Goes back to the start of the sector: offset 1000 reads bytes 512 to 1023. A shorter last
  // piece of the file fails the read below.
  in.seekg(offset / kSector * kSector);
  std::string wanted(kSector, '\0');
  if (!in.read(wanted.data(), kSector)) {
    *error = file + " holds no sector at " + std::to_string(offset);
    return -1;
  }
  std::ifstream disk(image, std::ios::binary);
  std::string sector(kSector, '\0');
  // Counts from the start of the image, not of the partition. The first match wins, so the result
  // is the file's own sector only if no earlier one holds the same 512 bytes.
  for (int64_t at = 0; disk.read(sector.data(), kSector); ++at)
    if (sector == wanted) return at;
  *error = "the copy of " + file + " on " + image + " holds no sector as its own at " +
           std::to_string(offset);
  return -1;
}

/*
 * Makes a 32M image in its temporary folder, formats it as exFAT or ext4, attaches it to a free
 * loop device and mounts it, recording in m_Why the first step that fails. The destructor undoes
 * only what succeeded: the mount when m_Ok, the loop device when m_Loop is set.
 */
#include "support/LoopVolume.h"

#include <sys/mount.h>
#include <unistd.h>

#include "support/ChildProcess.h"

namespace qtest {

LoopVolume::LoopVolume(Kind kind) {
  // The kind only picks tools, file names and messages; the sequence of steps is the same.
  const bool exfat = kind == Kind::Exfat;
  if (geteuid() != 0) {
    m_Why = "needs root for a loop device";
    return;
  }
  if (exfat && (!HaveProgram("mkfs.exfat") || !HaveProgram("mount.exfat-fuse"))) {
    m_Why = "exfatprogs or exfat-fuse is not installed";
    return;
  }
  if (!exfat && !HaveProgram("mkfs.ext4")) {
    m_Why = "e2fsprogs is not installed";
    return;
  }
  m_Image = m_Dir / (exfat ? "exfat.img" : "ext4.img");
  m_Mount = m_Dir.MakeDir("mnt");
  if (RunProgram({"truncate", "-s", "32M", m_Image}).exitCode != 0) {
    m_Why = "cannot make the image file";
    return;
  }
  // -F lets mkfs.ext4 format a plain file without asking; -q keeps its output quiet.
  const SChildResult made =
      exfat ? RunProgram({"mkfs.exfat", m_Image}) : RunProgram({"mkfs.ext4", "-q", "-F", m_Image});
  if (made.exitCode != 0) {
    m_Why = "cannot make the file system: " + made.output;
    return;
  }
  SChildResult loop = RunProgram({"losetup", "-f", "--show", m_Image});
  if (loop.exitCode != 0) {
    m_Why = "no loop device: " + loop.output;
    return;
  }
  // losetup --show prints the device path and a newline; the first line is kept.
  m_Loop = loop.output.substr(0, loop.output.find('\n'));
  SChildResult mnt =
      exfat ? RunProgram({"mount.exfat-fuse", m_Loop, m_Mount}) : RunProgram({"mount", "-t", "ext4", m_Loop, m_Mount});
  if (mnt.exitCode != 0) {
    m_Why = (exfat ? "exfat-fuse cannot mount: " : "ext4 cannot be mounted: ") + mnt.output;
    // Detached and cleared here so the destructor does not detach it again.
    RunProgram({"losetup", "-d", m_Loop});
    m_Loop.clear();
    return;
  }
  m_Ok = true;
}

// Unmounting comes before detaching, since the loop device stays in use while mounted.
LoopVolume::~LoopVolume() {
  if (m_Ok) {
    if (umount2(m_Mount.c_str(), 0) != 0) umount2(m_Mount.c_str(), MNT_DETACH);
  }
  if (!m_Loop.empty()) RunProgram({"losetup", "-d", m_Loop});
}

}  // namespace qtest

/*
 * Builds a 32M exFAT image in its temporary folder, attaches it to a free loop device and mounts
 * it with exfat-fuse, storing in m_Why the first step that fails. Teardown unmounts only after
 * full success, and detaches the loop device whenever one is held.
 */
#include "support/ExfatVolume.h"

#include <sys/mount.h>
#include <unistd.h>

#include "support/ChildProcess.h"

namespace qtest {

ExfatVolume::ExfatVolume() {
  if (geteuid() != 0) {
    m_Why = "needs root for a loop device";
    return;
  }
  if (!HaveProgram("mkfs.exfat") || !HaveProgram("mount.exfat-fuse")) {
    m_Why = "exfatprogs or exfat-fuse is not installed";
    return;
  }
  std::string image = m_Dir / "exfat.img";
  m_Mount = m_Dir.MakeDir("mnt");
  // mkfs runs only when truncate succeeded, thanks to short-circuit evaluation.
  if (RunProgram({"truncate", "-s", "32M", image}).exitCode != 0 || RunProgram({"mkfs.exfat", image}).exitCode != 0) {
    m_Why = "cannot make the image";
    return;
  }
  SChildResult loop = RunProgram({"losetup", "-f", "--show", image});
  if (loop.exitCode != 0) {
    m_Why = "no loop device: " + loop.output;
    return;
  }
  // losetup --show prints the device path and a newline; only the first line is kept.
  m_Loop = loop.output.substr(0, loop.output.find('\n'));
  SChildResult mnt = RunProgram({"mount.exfat-fuse", m_Loop, m_Mount});
  if (mnt.exitCode != 0) {
    m_Why = "exfat-fuse cannot mount: " + mnt.output;
    // The device is detached at once and m_Loop cleared, so the destructor does not detach it a
    // second time.
    RunProgram({"losetup", "-d", m_Loop});
    m_Loop.clear();
    return;
  }
  m_Ok = true;
}

ExfatVolume::~ExfatVolume() {
  if (m_Ok) {
    // A busy mount falls back to a lazy detach.
    if (umount2(m_Mount.c_str(), 0) != 0) umount2(m_Mount.c_str(), MNT_DETACH);
  }
  if (!m_Loop.empty()) RunProgram({"losetup", "-d", m_Loop});
}

}  // namespace qtest

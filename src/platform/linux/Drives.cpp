// Removable drives on Linux. A volume counts as removable when the sysfs path of its block
// device runs through a USB device (a folder with an idVendor file above the block device):
// this needs no udev daemon, so it works the same on a desktop, in a container and in CI.
// Safe removal goes to UDisks2 over the system bus (through the module of UDisks.h); where
// nobody answers there, the user is told so instead of being left with a button that does
// nothing.
#include "platform/Drives.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/PathStyle.h"
#include "platform/linux/UDisks.h"

namespace qplat {

namespace {

constexpr const char* kBlockPath = "/org/freedesktop/UDisks2/block_devices/";

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

bool FileExists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// The sysfs folder of a block device node ("/dev/sdb1" -> "/sys/devices/.../block/sdb/sdb1").
std::string SysfsOf(const std::string& device) {
  const std::string node = RealPath(device);
  if (node.rfind("/dev/", 0) != 0) return {};
  return RealPath("/sys/class/block/" + std::string(FileNameOf(node)));
}

// The USB device above a sysfs block folder, or empty when the path runs through no USB device.
std::string UsbDeviceOf(const std::string& sysfs) {
  if (sysfs.find("/usb") == std::string::npos) return {};
  std::string p = sysfs;
  while (p.size() > 1) {
    if (FileExists(p + "/idVendor") && FileExists(p + "/busnum")) return p;
    p = ParentOf(p);
  }
  return {};
}

std::string LabelOf(const std::string& device, const std::string& root) {
  // udev's by-label links where udevd runs; the mount folder's name otherwise (desktops mount
  // sticks under their label anyway)
  const std::string node = RealPath(device);
  std::vector<SFileData> labels;
  if (!node.empty() && ListFolder("/dev/disk/by-label", labels) == 0) {
    for (const SFileData& l : labels)
      if (RealPath("/dev/disk/by-label/" + l.name) == node) {
        std::string out;
        // the links escape blanks and the like as \x20
        for (std::size_t i = 0; i < l.name.size(); ++i) {
          if (l.name[i] == '\\' && i + 3 < l.name.size() && l.name[i + 1] == 'x') {
            out += char(std::strtol(l.name.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
          } else {
            out += l.name[i];
          }
        }
        return out;
      }
  }
  return std::string(FileNameOf(root));
}

// UDisks2 names a block device's object after the kernel name, with every character other
// than letters and digits written as _ and two hex digits.
std::string BlockObject(const std::string& device) {
  std::string node = RealPath(device);
  if (node.empty()) node = device;
  const std::string name(FileNameOf(node));
  std::string out = kBlockPath;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", unsigned(c));
      out += hex;
    }
  }
  return out;
}

constexpr const char* kTextNoModule =
    "Safe removal needs the program's disk service module (quillet-udisks.so), which is not installed. "
    "Close the files on the drive and unmount it with the system's tools.";

// The UDisks2 module, loaded once: where the install puts it (QUILLET_UDISKS_INSTALLED, relative
// to this program's folder), else beside this program (a build folder, or the windowed program
// under libexec). Only these places are tried. nullptr when there is none.
const detail::SUDisksCalls* UDisks() {
  static const detail::SUDisksCalls* const calls = []() -> const detail::SUDisksCalls* {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return nullptr;
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    for (const char* place : {QUILLET_UDISKS_INSTALLED, "quillet-udisks.so"}) {
      const std::string path = place[0] == '/' ? std::string(place) : dir + place;
      if (::access(path.c_str(), R_OK) != 0) continue;
      void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!lib) continue;
      using FEntry = const detail::SUDisksCalls* (*)();
      const auto entry = reinterpret_cast<FEntry>(::dlsym(lib, "quillet_udisks_calls"));
      const detail::SUDisksCalls* c = entry ? entry() : nullptr;
      if (c && c->version == detail::kUDisksCallsVersion) return c;  // kept loaded for the process
      ::dlclose(lib);
    }
    return nullptr;
  }();
  return calls;
}

class CLinuxDrives : public IDriveFacility {
 public:
  std::vector<SDriveInfo> Drives() override {
    std::vector<std::string> declared;
    {
      std::lock_guard lock(m_Lock);
      declared = m_Declared;
    }
    std::vector<SDriveInfo> out;
    std::vector<std::string> seen;
    const std::vector<SMount> mounts = ReadMounts();
    for (const SMount& m : mounts) {
      bool isDeclared = false;
      for (const std::string& d : declared) isDeclared |= SamePath(d, m.mountPoint);
      std::string id;
      if (m.device.rfind("/dev/", 0) == 0) {
        const std::string sys = SysfsOf(m.device);
        id = UsbDeviceOf(sys);
        if (id.empty() && isDeclared) id = sys;
      }
      if (id.empty() && !isDeclared) continue;
      bool dup = false;
      for (const std::string& s : seen) dup |= s == m.mountPoint;
      if (dup) continue;
      seen.push_back(m.mountPoint);
      SDriveInfo d;
      d.root = m.mountPoint;
      d.device = m.device;
      d.deviceId = id;
      d.fsType = m.fsType;
      d.declared = isDeclared;
      d.label = LabelOf(m.device, m.mountPoint);
      if (Space(d.root, d.free, d.total) != 0) continue;
      out.push_back(std::move(d));
    }
    // a declared folder that is no mount point of its own still serves while it holds
    // something (a card reader's folder, a synchronised folder); an empty one is a mount
    // point whose volume is gone
    for (const std::string& root : declared) {
      bool dup = false;
      for (const std::string& s : seen) dup |= SamePath(s, root);
      std::vector<SFileData> entries;
      if (dup || !IsFolder(root) || ListFolder(root, entries) != 0 || entries.empty()) continue;
      SDriveInfo d;
      d.root = StripTrailingSeparator(root);
      d.declared = true;
      d.deviceId = "folder:" + d.root;
      d.fsType = FileSystemType(d.root);
      d.label = std::string(FileNameOf(d.root));
      if (Space(d.root, d.free, d.total) != 0) continue;
      out.push_back(std::move(d));
    }
    return out;
  }

  bool DeviceAttached(const std::string& deviceId) override {
    if (deviceId.empty()) return false;
    if (deviceId.rfind("folder:", 0) == 0) return IsFolder(deviceId.substr(7));
    if (!FileExists(deviceId)) return false;
    // a loop device stays while its image is detached: it is attached while it has one
    if (FileExists(deviceId + "/loop")) return FileExists(deviceId + "/loop/backing_file");
    return true;
  }

  int Space(const std::string& root, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override {
    struct statvfs s {};
    if (::statvfs(root.c_str(), &s) != 0) return ErrorFromErrno(errno);
    totalBytes = std::uint64_t(s.f_blocks) * s.f_frsize;
    freeBytes = std::uint64_t(s.f_bavail) * s.f_frsize;
    return 0;
  }

  int Eject(const SDriveInfo& drive, bool powerOff, std::string& message) override {
    message.clear();
    if (drive.device.empty()) {
      message = "This folder is not a drive of its own and cannot be removed.";
      return kDriveNotFound;
    }
    const detail::SUDisksCalls* udisks = UDisks();
    if (!udisks) {
      message = kTextNoModule;
      return kDriveNoService;
    }
    return udisks->eject(BlockObject(drive.device), powerOff, message);
  }

  int Remount(const SDriveInfo& drive, std::string& root, std::string& message) override {
    message.clear();
    if (drive.device.empty()) {
      message = "This folder is not a drive of its own.";
      return kDriveNotFound;
    }
    const detail::SUDisksCalls* udisks = UDisks();
    if (!udisks) {
      message = kTextNoModule;
      return kDriveNoService;
    }
    return udisks->mount(BlockObject(drive.device), root, message);
  }

  void SetDeclaredRoots(const std::vector<std::string>& roots) override {
    std::lock_guard lock(m_Lock);
    m_Declared.clear();
    for (const std::string& r : roots)
      if (!r.empty()) m_Declared.push_back(r.size() > 1 ? StripTrailingSeparator(r) : r);
  }

  std::function<int()> WatchWrites(const std::string& path) override { return WatchVolumeWrites(path); }

 private:
  std::mutex m_Lock;
  std::vector<std::string> m_Declared;
};

}  // namespace

std::unique_ptr<IDriveFacility> CreateDriveFacility() { return std::make_unique<CLinuxDrives>(); }

std::function<int()> WatchVolumeWrites(const std::string& path) {
  // The kernel tells a flush of the write-back failures that came after its descriptor was
  // opened: the descriptor is opened now, before the writes, and kept.
  struct SVolume {
    int fd = -1;
    ~SVolume() {
      if (fd >= 0) ::close(fd);
    }
  };
  auto volume = std::make_shared<SVolume>();
  volume->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (volume->fd < 0) {
    const int rc = ErrorFromErrno(errno);
    return [rc] { return rc; };
  }
  return [volume] { return ::syncfs(volume->fd) == 0 ? kErrNone : ErrorFromErrno(errno); };
}

// ------------------------------------------------------------------ watch

CDriveWatch::CDriveWatch(std::function<void()> changed) : m_Changed(std::move(changed)) {
  m_Mounts = ::open(kMountTablePath, O_RDONLY | O_CLOEXEC);
  // the kernel's own device events (no udev daemon needed); refused in some containers
  m_Uevent = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (m_Uevent >= 0) {
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = 1;
    if (::bind(m_Uevent, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(m_Uevent);
      m_Uevent = -1;
    }
  }
  if (::pipe2(m_Wake, O_CLOEXEC | O_NONBLOCK) != 0) m_Wake[0] = m_Wake[1] = -1;
  m_Thread = std::thread([this] { Loop(); });
}

CDriveWatch::~CDriveWatch() {
  if (m_Wake[1] >= 0) {
    const char c = 'q';
    (void)!::write(m_Wake[1], &c, 1);
  }
  if (m_Thread.joinable()) m_Thread.join();
  for (int fd : {m_Mounts, m_Uevent, m_Wake[0], m_Wake[1]})
    if (fd >= 0) ::close(fd);
}

void CDriveWatch::Loop() {
  if (m_Wake[0] < 0) return;
  char buf[8192];
  auto drainMounts = [&] {
    if (m_Mounts < 0) return;
    ::lseek(m_Mounts, 0, SEEK_SET);
    while (::read(m_Mounts, buf, sizeof buf) > 0) {}
  };
  drainMounts();
  for (;;) {
    pollfd fds[3] = {{m_Wake[0], POLLIN, 0}, {m_Mounts, POLLPRI, 0}, {m_Uevent, POLLIN, 0}};
    int n = ::poll(fds, 3, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    bool changed = false;
    if (fds[1].revents & (POLLPRI | POLLERR)) {
      drainMounts();
      changed = true;
    }
    if (fds[2].revents & POLLIN) {
      while (::recv(m_Uevent, buf, sizeof buf, 0) > 0) {}
      changed = true;
    }
    if (!changed) continue;
    // devices come with a burst of events (disk, partitions, mounts): wait for the burst to end
    for (;;) {
      pollfd more[3] = {{m_Wake[0], POLLIN, 0}, {m_Mounts, POLLPRI, 0}, {m_Uevent, POLLIN, 0}};
      if (::poll(more, 3, 250) <= 0) break;
      if (more[0].revents) return;
      if (more[1].revents & (POLLPRI | POLLERR)) drainMounts();
      if (more[2].revents & POLLIN)
        while (::recv(m_Uevent, buf, sizeof buf, 0) > 0) {}
    }
    if (m_Changed) m_Changed();
  }
}

}  // namespace qplat

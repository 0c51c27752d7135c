// The DOS device names on this host, the full path of a file name, and opening any name
// (device or file) for reading or writing. A file name is the host's bytes as given (a name typed
// at the editor has already become UTF-8); device names are ASCII.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/printer.h"
#include "platform/text_file.h"

namespace platform {

enum class DeviceKind {
  kConsole,  // CON
  kNull,     // NUL: /dev/null
  kPrinter,  // PRN, LPT1: the spooler's default destination; LPT2, LPT3: its destinations so named
  kPort,     // COM1..COM4, AUX: a host device file
  kClock,    // CLOCK$: no host counterpart, cannot be opened
};

struct Device {
  DeviceKind kind;
  std::string hostPath;  // the device file; empty for the console, the printer and the clock
  std::string destination = {};  // a printer's spooler destination; empty for the default
};

// The device that the whole name stands for, letter case ignored ("lpt1" yes, "LPT1:" no).
std::optional<Device> FindDevice(std::string_view name);
// Whether the whole name is a device name, as FindDevice finds them.
bool IsDeviceName(std::string_view name);

// The absolute path of a host file name from the current directory (taken as its bytes): "\" as
// "/", "." and ".." resolved, a drive prefix "X:" dropped, case kept. A name that ends with a
// separator keeps one.
std::string HostFullPath(std::string_view name);

// The host's path of a file name, "\" as "/" and a drive prefix dropped; empty for a name the
// host cannot spell (one holding a NUL).
std::string HostPathOf(std::string_view name);

// Whether a directory entry of that name exists, whatever it is and whoever may read it; a
// symbolic link counts itself, even when it leads nowhere.
bool EntryExists(std::string_view name);

// Whether two file names name one file: the same device and inode when both exist (any spelling,
// any link), otherwise the same full path.
bool SameFile(std::string_view a, std::string_view b);

// Whether the name (device or file) can be opened for reading; a directory cannot.
bool CanOpenForReading(std::string_view name);

// Opens a device or a file as an input text. NUL reads as an empty text; the console, the
// printer and the clock cannot be read as a text (EINVAL, ENODEV).
OpenedInput OpenForReading(std::string_view name);

// Opens a device or creates a file for writing. CON writes to the console, PRN and LPT1 to the
// printer's default destination and LPT2 and LPT3 to its destinations of those names, as one
// job labelled with `job`; the other devices to their device files (never created). A file is
// written as CreateOutputFile does; mayReplace says whether the user agreed to replace what is
// there.
OpenedOutput OpenForWriting(std::string_view name, Console& console, Printer& printer,
                            bool mayReplace, const PrintJobLabel& job = {});

}  // namespace platform

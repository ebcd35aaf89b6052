#pragma once
// What the front ends ask of the operating system: the serial port, the scheduling
// priorities, the files a transfer writes and sends, and the names of the ports. One
// folder under platform/ (posix, win32) implements it; nothing here names an OS.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/output_file.h"
#include "image/transfer_files.h"
#include "image/upload_file.h"
#include "platform/system_error.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "settings/settings_files.h"
#include "settings/settings_place.h"

namespace vx20::platform {

// The serial port of this system, closed. Reads and writes block with the time-outs set;
// an InterruptibleLink on top lets a cancel request or a front end's pump in between.
std::unique_ptr<SerialLink> makeSerialLink();

// The priorities a download raises, best effort.
std::unique_ptr<Priorities> makePriorities();

// The files a transfer writes and sends. They allocate nothing once made, so a transfer
// opens one per partition while the port is open.
std::unique_ptr<OutputFile> makeOutputFile();
std::unique_ptr<UploadFile> makeUploadFile();

// The platform's files for one transfer, both made at once before it starts.
class TransferFileSet {
  public:
    TransferFiles files() const { return {*written_, *sent_}; }

  private:
    std::unique_ptr<OutputFile> written_ = makeOutputFile();
    std::unique_ptr<UploadFile> sent_ = makeUploadFile();
};

// Reads the file at `path` whole into `buffer` without allocating: the byte count, or -1
// when it cannot be read or holds more than `size` bytes. (Settings::WholeFileReader.)
long readWholeFile(const char* path, char* buffer, std::size_t size);

// Paths are UTF-8 text everywhere in the program (on POSIX, bytes as the system gives
// them); the calls below hand them to the system so that every name reaches the file it
// names, whatever its letters.

// Opens `path` as fopen does, with fopen's modes. Null when it cannot be opened; then
// `error`, when given, says why.
std::FILE* openFile(const char* path, const char* mode, SystemError* error = nullptr);

// True when something of that name is there (a file, a folder, a device).
bool fileExists(const char* path);

// The working directory, or "" when the system cannot tell it.
std::string currentDirectory();

// The program's arguments, the program's name first, as UTF-8 text: on Windows taken
// from the system's own wide command line, so that no name is changed on its way in.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The file calls the settings make on this system (settings_files::useCalls): on Windows
// the wide calls, since the standard library's narrow paths pass through the ANSI code
// page there; on POSIX the standard library's. Each program puts them in place at its
// start, before it reads any settings.
const settings_files::Calls& settingsFileCalls();

// The characters that end a folder's name in a path: "/" on POSIX; the backslash and "/"
// on Windows.
const char* pathSeparators();

// Where settings may live on this system for this user: the working directory, the user's
// own settings folder ($XDG_CONFIG_HOME/vx20 or ~/.config/vx20; %APPDATA%\vx20) and the
// folder a new settings file's file dialogs open in (home; Documents on Windows). Paths in
// UTF-8. Nothing is made.
SettingsPlaces settingsPlaces();

// The device a `Port` setting names: "COM1".."COM12" (letters in any case) name the
// first twelve serial ports; a name holding "/" is a device path used as it stands.
// Anything else names no port.
std::optional<std::string> devicePathForPort(const std::string& portName);

// The `Port` setting a `--port` value stands for: a COM name in capitals ("com3" is
// "COM3"), a device as this system names it, and on POSIX a bare device name taken from
// /dev ("ttyUSB0" is "/dev/ttyUSB0").
std::string portNameForFlag(const std::string& flag);

// The port names this system takes, for help texts: "COM1..COM12 or a device such as
// /dev/ttyUSB0" and the like.
const char* portNamesHint();

}  // namespace vx20::platform

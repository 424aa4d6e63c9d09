/*
 * Answers what the program is asked before any window opens. startRequest scans the arguments for
 * a help or version switch, and the text functions build what is printed for those switches or for
 * a start without a display. The version comes from TAVRIX_VERSION, which the build must define,
 * so a build without it stops at the #error below instead of producing a program without a
 * version. Nothing here touches the toolkit, so these answers work even when no display can be
 * opened.
 */
#include "start_request.h"

#include "program_values.h"

#ifndef TAVRIX_VERSION
#error "TAVRIX_VERSION must be defined by the build"
#endif

namespace fieldsetup {

// Matching is exact and the first switch wins, so {"--version", "-h"} gives Version. "--Help" or
// "--help=x" falls through, and an empty list gives Run.
StartRequest startRequest(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") return StartRequest::Help;
        if (arg == "--version") return StartRequest::Version;
    }
    return StartRequest::Run;
}

// TAVRIX_VERSION must expand to a string literal for the concatenation with std::string to
// compile.
std::string versionText() { return std::string(kProgramName) + " " + TAVRIX_VERSION + "\n"; }

// The reason is inserted as given, and the text ends with a newline so it can be written to
// standard error unchanged. The suggested command repeats the program name.
std::string noDisplayLine(const std::string& reason) {
    return std::string(kProgramName) + ": no display to show its windows on: " + reason +
           "; run it on a virtual display: xvfb-run " + kProgramName + "\n";
}

// A raw string literal keeps the backslashes of the registry key paths without escaping, so the
// text prints exactly as laid out.
std::string helpText() {
    // The "Usage:" and "or:" layout and the section headings are the ones
    // that manual page generators read.
    return R"(Usage: tavrix-field-setup [/CP:N]
  or:  tavrix-field-setup --help | --version

Sets up a Tavrix Analog position sensor on a serial line: a windowed program
that brings the sensor online, shows its information decoded, sets up its
outputs and DACs, shows the magnet positions, keeps the communications log,
saves and restores its settings and downloads new firmware. Without a sensor
it runs in demonstration mode, playing a demonstration file in its place.

Without /CP: the program uses the port it used at the end of the last run
(COM1 the first time). COMn is the device that the registry key
HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM names as value COMn (such as
COM3=/dev/ttyUSB0); the machine's other serial devices take the free numbers
from COM1 up: on-board ports, then /dev/ttyUSB*, then /dev/ttyACM*. When the
port does not open, the program asks whether to try it again or to choose
another port from a list.

Without a display (see DISPLAY below) the program writes one line saying so
on standard error and exits with status 1. On a machine without a screen, run
it on a virtual display:
  xvfb-run -a tavrix-field-setup /CP:0

Options:
  /CP:N                     use the serial port COM<N> for this run, N being
                            one or two digits; /CP:0, or anything but a digit
                            after /CP:, starts in demonstration mode. A port
                            chosen so is not stored. Only the first /CP:
                            counts, and every other argument is ignored
  -h, --help                show this help and exit
  --version                 show the version and exit

Exit status:
  0    the program ran and was closed, or a message at its start ended it
  1    there is no display to show its windows on

Environment:
  DISPLAY, WAYLAND_DISPLAY  the display for the windows; DISPLAY counts only
                            when its X server answers
  QT_QPA_PLATFORM           a window system chosen by the user, taken as it is
  VELMOR_REGISTRY           the registry file to read
  XDG_CONFIG_HOME           the folder of the profile (default ~/.config)

Files:
  registry.ini              the registry file: $VELMOR_REGISTRY, else
                            etc/velmor/registry.ini beside the installation,
                            else /etc/velmor/registry.ini. Its key
                            HKEY_LOCAL_MACHINE\SOFTWARE\Velmor Systems\Tavrix
                            Analog Field Setup holds Path, the application
                            folder (sensor plug-in, language module,
                            demonstration file), and DemoFileName
  TavrixAnalogDemo.dat      the demonstration file (DemoFileName, in the
                            application folder): played in demonstration mode
                            in place of a sensor, it takes the values written
                            to it; a user who may not write the installed
                            file plays a copy of their own, made on first
                            use in ~/.local/share/tavrix-field-setup
                            ($XDG_DATA_HOME/tavrix-field-setup)
  tavrix-field-setup.ini    the profile, in ~/.config: section [Setup] keeps
                            the port (COMPort), Language, LengthUnit and
                            AutoEstablishComm from one run to the next
)";
}

}  // namespace fieldsetup

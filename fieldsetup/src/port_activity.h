#pragma once
// What the main window's port is going through, shown beside the port in
// the status line.
namespace fieldsetup {

enum class PortActivity { Idle, Closing, Opening };

}  // namespace fieldsetup

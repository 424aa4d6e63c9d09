#pragma once
// A DISPLAY value that no X server answers, for starting a windowed program
// as on a machine without a screen: a display on 127.0.0.1 whose TCP port
// was free a moment ago, so a connect to it is refused at once.
#include <string>

#include "platform/testing/socket_peer.h"

namespace testsupport {

inline std::string silentDisplay() {
    TestListener listener = TestListener::tcp();
    const int port = listener.port();
    listener.close();
    return "127.0.0.1:" + std::to_string(port - 6000);
}

}  // namespace testsupport

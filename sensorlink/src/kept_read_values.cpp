#include "sensorlink/kept_read_values.h"

#include "devkit/platform_services.h"

namespace sensorlink {

bool sameEntry(const std::string& shown, const std::string& now) {
    // Both are read as the views read every number they write.
    return shown == now || (!shown.empty() && !now.empty() && Platform::intlAtof(shown) == Platform::intlAtof(now));
}

}  // namespace sensorlink

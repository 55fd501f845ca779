#include "notify/hub.hpp"

namespace razorezi {

// Not built yet: the hub thread ends at once and events are dropped.
void start_ws_thread(std::string, int) {}

void ws_broadcast(std::string_view) {}

}  // namespace razorezi

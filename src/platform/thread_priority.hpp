#pragma once

namespace razorezi::platform {

// Lowers the calling thread's scheduling priority below the threads that
// answer people (the event loops, the listing workers), so that background
// work (ZIP building, picture decoding) takes only the cores they leave:
// on Linux a nice value of its own for this thread, on Windows a
// below-normal thread priority. The rest of the process is untouched.
// False when the system refused; the thread then runs as before.
bool run_this_thread_in_background();

}  // namespace razorezi::platform

// How long an upload, or the cancel of one, waits before it tries again.

// Waits before trying again after a failure without progress; the last one
// repeats, progress starts the list again. The first try is at once: a
// connection cut while the network stays (a router, the server's restart)
// costs no pause; a network that is gone fails at once again, and the
// waits grow from there.
export const RETRY_WAITS_MS = [0, 1000, 2000, 4000, 8000, 16000, 30000];

// Every address this suite talks to must be on 127.0.0.0/8: the harness
// stops before sending anything anywhere else.

const LOOPBACK_HOST = /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/;

export function isLoopbackUrl(url) {
  try {
    return LOOPBACK_HOST.test(new URL(url).hostname);
  } catch {
    return false;
  }
}

export function requireLoopback(url) {
  if (!isLoopbackUrl(url)) throw new Error(`refusing to send anything to non-loopback address ${url}`);
  return url;
}

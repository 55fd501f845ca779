// The share opened as a device on the network opens it over plain HTTP:
// under the computer's `.local` name, an origin that is no secure context
// (127.0.0.1 and localhost are). The browser maps that one name to
// 127.0.0.1 by its own host resolver rules and resolves every other name to
// nothing (127.0.0.1 itself stays as it is), so nothing leaves the namespace; the server answers to the name
// as its own.
const os = require('node:os');
const config = require('../playwright.config');

const LAN_NAME = os.hostname().toLowerCase() + '.local';

// The options of a file whose tests run in a browser that maps LAN_NAME to
// loopback (for test.use at the file's top: a browser of its own).
function plainHttpOptions() {
  const launch = config.use.launchOptions;
  return {
    mappedHost: LAN_NAME,
    launchOptions: { ...launch, args: [...launch.args, `--host-resolver-rules=MAP ${LAN_NAME} 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1`] },
  };
}

// The server's address under LAN_NAME.
function plainHttpUrl(server) {
  const url = new URL(server.url);
  url.hostname = LAN_NAME;
  return url.origin;
}

module.exports = { LAN_NAME, plainHttpOptions, plainHttpUrl };
